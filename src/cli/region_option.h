// --region START:COUNT[:FS]: a hand-made volume on the first disk, listed and opened like a
// partition.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/device_pool.h"
#include "core/records.h"

namespace vellumar::cli {

struct RegionSpec {
  uint64_t startSector = 0;
  uint64_t sectorCount = 0;
  std::string fs;  // "", "xfs", "ntfs", "fat32", "fat16" or "ext"
};

// nullopt with a reason in error for text that is not START:COUNT[:FS].
std::optional<RegionSpec> ParseRegion(std::string_view text, std::string& error);

// Appends the region to disk.partitions. Its name is "Region N on " + the disk identity, N
// one more than the number of the disk's last partition when that one is a region, else 0.
// Without FS the first sector decides (NTFS, FAT32, FAT16 boot sector, XFS superblock).
// False with error when the region ends beyond the disk or the disk cannot be read.
bool AddRegion(const RegionSpec& request, DiskInfo& disk, DevicePool& pool, std::string& error);

}  // namespace vellumar::cli
