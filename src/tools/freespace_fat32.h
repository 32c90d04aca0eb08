// Free clusters of a FAT32 volume: the entries 2 … data clusters + 1 of the first file
// allocation table whose value is 0. Entries past the last data cluster are no clusters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/byte_view.h"
#include "core/volume_view.h"
#include "tools/freespace_list.h"

namespace vellumar {

struct Fat32Geometry {
  uint32_t bytesPerSector = 0;
  uint32_t sectorsPerCluster = 0;
  uint32_t reservedSectors = 0;
  uint32_t fatCount = 0;
  uint32_t fatSectors = 0;  // length of one table
  uint64_t totalSectors = 0;
  uint64_t dataClusters = 0;  // whole clusters in the data area, never more than a table maps
};

// The geometry of a FAT32 boot sector; nullopt (error set) when its fields cannot describe
// a volume.
std::optional<Fat32Geometry> ParseFat32Geometry(ByteView boot, std::string* error);

// The free clusters of the FAT32 volume. A stretch of the first table that cannot be read is
// taken from the next copy; when no copy reads, its clusters are left out and counted.
// Clusters past the end of the volume's bytes are left out.
std::optional<FreeSpaceList> BuildFat32FreeList(const VolumeView& volume, std::string* error);

}  // namespace vellumar
