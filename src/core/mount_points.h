// Mount points as the "drive letters" of partitions: /proc/self/mountinfo names the mounted
// device by major:minor, sysfs tells which disk holds it and at which sector it starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/disk_list.h"

namespace vellumar {

struct MountEntry {
  uint32_t major = 0;
  uint32_t minor = 0;
  std::string root;        // the folder of the file system that is mounted ("/" for all of it)
  std::string mountPoint;  // octal escapes (\040) decoded
  std::string source;      // the mount source ("/dev/sda1", "tmpfs")
};

// Parses mountinfo text (proc(5)); malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

struct MountedExtent {
  std::string diskName;  // sysfs name of the whole disk
  uint64_t startSector = 0;
};

// The disk and start sector of the block device major:minor (a partition, or a whole disk at
// sector 0). When the number is not a block device (btrfs reports an anonymous one) the
// source's /dev name is looked up instead. nullopt when neither resolves.
std::optional<MountedExtent> ResolveMountedDevice(const std::string& sysRoot, const MountEntry& mount);

// Sets driveLetter to the mount point on every partition of the mounted device's disk (the
// first disk record of kind 0 whose devicePath is devRoot/<disk>) whose startSector equals
// the device's start. The first mount of a device names it; bind mounts of sub-folders and
// mounts that resolve to no disk change nothing.
void AttachMountPoints(DiskList& list, const std::vector<MountEntry>& mounts, const std::string& sysRoot,
                       const std::string& devRoot);

}  // namespace vellumar
