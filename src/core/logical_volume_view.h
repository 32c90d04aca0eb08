// LVM2 logical volumes as volume views: volume sectors mapped through the segments onto the
// physical volumes of the group.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/device_pool.h"
#include "core/disk_list.h"
#include "core/layout_mapper.h"
#include "core/records.h"
#include "core/volume_view.h"

namespace vellumar {

// A physical-volume UUID as compared: without its dashes (labels store none, the metadata
// text groups the characters 6-4-4-4-4-4-6).
std::string LvmUuidKey(std::string_view uuid);

// Where a physical volume lies: a whole disk, or one partition of it.
struct PhysicalVolumeHolder {
  const DiskInfo* disk = nullptr;
  const PartitionInfo* partition = nullptr;  // nullptr: the whole disk
};

// The first disk of list that holds physical volume pvId (an LvmUuidKey) of group, by its own
// or a partition's PV UUID. Disks of other groups are passed over; a disk without a groupId
// is taken when its UUID matches, since a PV without metadata may be listed before its group
// is known.
std::optional<PhysicalVolumeHolder> FindPhysicalVolumeHolder(const DiskList& list, const DiskInfo& group,
                                                             const std::string& pvId);

// The layout of a logical volume of group (a DiskInfo of kind 1) whose physical volumes are
// found among the disks of list: linear and striped segments, the images of a mirror as
// segments over the same extents. A physical volume that is not in the list (or cannot be
// opened) is a missing member; a segment of a type that cannot be mapped has no members.
VolumeLayout LogicalVolumeLayout(const DiskList& list, const DiskInfo& group, const LvmLogicalVolume& volume,
                                 DevicePool& pool);

// A view of a logical volume of group (a DiskInfo of kind 1) whose physical volumes are
// found among the disks of list. Bytes on a physical volume that is not in the list read
// as zeros and are counted in ReadOutcome::missingBytes.
std::unique_ptr<VolumeView> OpenLogicalVolumeView(const DiskList& list, const DiskInfo& group,
                                                  const LvmLogicalVolume& volume, DevicePool& pool);

}  // namespace vellumar
