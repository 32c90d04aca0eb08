// The NTFS boot sector: the geometry every other structure is read by.
#pragma once

#include <cstdint>
#include <optional>

#include "core/byte_view.h"

namespace vellumar {

struct NtfsGeometry {
  uint32_t bytesPerSector = 512;
  uint32_t sectorsPerCluster = 8;
  uint32_t clusterBytes = 4096;
  uint32_t recordBytes = 1024;  // file record size
  uint64_t totalSectors = 0;    // as the boot sector says (one less than the partition)
  uint64_t mftCluster = 0;
  uint64_t mftMirrorCluster = 0;
};

// The geometry of an NTFS boot sector: "NTFS    ", bytes per sector a power of two from 256 to
// 4096, sectors per cluster with its power-of-two encoding above 128, clusters per file record
// with its negative encoding (2^-v bytes), a record size from 1 KiB to 4 KiB and a multiple of
// 512. nullopt for anything else.
std::optional<NtfsGeometry> ReadNtfsBootSector(ByteView boot);

}  // namespace vellumar
