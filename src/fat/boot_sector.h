// The FAT16 and FAT32 boot-sector checks and the volume geometry read from a boot sector.
#pragma once

#include <cstdint>

#include "core/byte_view.h"

namespace vellumar::fat {

// Where a volume's clusters lie. Sector numbers count bytesPerSector-sized sectors from the
// start of the view the volume is read through (which may start late, at the FAT32 backup
// boot sector: reservedSectors then counts the sectors before the first FAT in the view).
struct FatGeometry {
  bool fat32 = false;
  uint32_t bytesPerSector = 512;
  uint32_t sectorsPerCluster = 0;
  uint32_t reservedSectors = 0;
  uint32_t fatCount = 2;
  uint32_t fatSectors = 0;       // one FAT
  uint32_t rootEntryCount = 0;   // FAT16: entries of the fixed root region
  uint32_t rootCluster = 0;      // FAT32: first cluster of the root folder
  uint64_t dataStartSector = 0;  // first sector of cluster 2
  uint32_t entryCount = 0;       // FAT entries: one FAT's bytes ÷ entry width
  uint32_t clusterLimit = 0;     // one past the last cluster that is in the FAT and the volume
  bool fromBootSector = false;   // false: found by the geometry search or recorded earlier

  uint32_t EntryWidth() const { return fat32 ? 4 : 2; }
  uint32_t EndValue() const;
  uint64_t ClusterBytes() const { return uint64_t{bytesPerSector} * sectorsPerCluster; }
  // Byte offset of cluster c (c ≥ 2) in the volume.
  uint64_t ClusterOffset(uint32_t c) const {
    return dataStartSector * bytesPerSector + uint64_t{c - 2} * ClusterBytes();
  }
  bool Usable(uint32_t c) const { return c >= 2 && c < clusterLimit; }
  // The highest high cluster word the FAT can address (the deleted-folder and picture
  // candidates run h = 0 … this).
  uint32_t HighWordLimit() const;
  uint64_t RootRegionOffset() const {  // FAT16 fixed root folder
    return (uint64_t{reservedSectors} + uint64_t{fatCount} * fatSectors) * bytesPerSector;
  }
  uint64_t RootRegionBytes() const { return uint64_t{rootEntryCount} * 32; }
};

// The geometry fields of a boot sector, whether or not it passed its check. False when the
// fields cannot describe a volume (sector size, cluster size, FAT length or FAT count zero or
// not a power of two where the format needs one).
bool DecodeBootSector(ByteView sector, bool fat32, FatGeometry& geometry);

// Fills dataStartSector, entryCount and clusterLimit from the other fields and the volume's
// length; false when the data area would start beyond the volume.
bool CompleteGeometry(FatGeometry& geometry, uint64_t volumeBytes);

// Fills entryCount and clusterLimit for the dataStartSector the geometry holds (one recorded
// by the lost-partition search, which knows where the clusters lie but not the reserved area).
bool CountClusters(FatGeometry& geometry, uint64_t volumeBytes);

}  // namespace vellumar::fat
