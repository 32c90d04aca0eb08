// The first FAT of a volume, held in memory for following chains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/byte_view.h"
#include "core/volume_view.h"
#include "fat/boot_sector.h"

namespace vellumar::fat {

// The first sector of a FAT16 table: entry 0 (a media byte, the rest set) and entry 1 with
// or without its clean-shutdown bit.
bool StartsFat16(ByteView sector);
// The first sector of a FAT32 table: entry 0 (a media byte, the 28 significant bits otherwise
// set), entry 1 with its 28 significant bits set (mkfs.vfat writes 0x0FFFFFFF, other
// formatters 0xFFFFFFFF).
bool StartsFat32(ByteView sector);

class FatTable {
 public:
  // Reads the entries of the clusters the volume holds (not the whole FAT when the FAT claims
  // more clusters than the volume has). False when nothing could be read.
  bool Load(const VolumeView& view, const FatGeometry& geometry);
  // A table of zeros: every chain ends at its first cluster.
  void LoadZeros(const FatGeometry& geometry);
  bool loaded() const { return loaded_; }
  // True when the entries came from the volume (not the table of zeros).
  bool fromVolume() const { return fromVolume_; }
  // FAT entry of cluster c (0 beyond the table).
  uint32_t Entry(uint32_t c) const;
  // The cluster after c in its chain, or 0 when the chain ends there (end value, free, bad,
  // reserved or a number outside the volume).
  uint32_t Next(uint32_t c) const;

 private:
  std::vector<std::byte> bytes_;
  FatGeometry geometry_;
  bool loaded_ = false;
  bool fromVolume_ = false;
};

}  // namespace vellumar::fat
