// --region START:COUNT[:FS]: a hand-made volume on the first disk, listed and opened like a
// partition.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/block_device.h"
#include "core/device_pool.h"
#include "core/message_text.h"
#include "core/records.h"

namespace vellumar {

struct RegionSpec {
  uint64_t startSector = 0;
  uint64_t sectorCount = 0;
  std::string fs;  // "", "xfs", "ntfs", "fat32", "fat16" or "ext"
};

// nullopt with a reason in error for text that is not START:COUNT[:FS].
std::optional<RegionSpec> ParseRegion(std::string_view text, std::string& error);

// Appends the region to disk.partitions. Its name is "Region N on " + the disk identity, N
// one more than the number of the disk's last partition when that one is a region, else 0.
// Without FS the probe table recognises the region's file system and label.
// False with error when the region ends beyond the disk or the disk cannot be read.
bool AddRegion(const RegionSpec& request, DiskInfo& disk, DevicePool& pool, MessageText& error);

// Gives a region its file system over its present range: fs as in RegionSpec ("" lets the
// probe table decide), and the type byte of that file system (7 NTFS, 11 FAT32, 6 FAT16, 131
// XFS and ext, else 0).
void AssignRegionFileSystem(PartitionInfo& region, const std::string& fs, const BlockDevice& device);

}  // namespace vellumar
