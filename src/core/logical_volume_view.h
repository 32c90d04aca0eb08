// LVM2 logical volumes as volume views: volume sectors mapped through the segments onto the
// physical volumes of the group.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/device_pool.h"
#include "core/disk_list.h"
#include "core/records.h"
#include "core/volume_view.h"

namespace vellumar {

// A physical-volume UUID as compared: without its dashes (labels store none, the metadata
// text groups the characters 6-4-4-4-4-4-6).
std::string LvmUuidKey(std::string_view uuid);

// A view of a logical volume of group (a DiskInfo of kind 1) whose physical volumes are
// found among the disks of list. Bytes on a physical volume that is not in the list read
// as zeros and are counted in ReadOutcome::missingBytes.
std::unique_ptr<VolumeView> OpenLogicalVolumeView(const DiskList& list, const DiskInfo& group,
                                                  const LvmLogicalVolume& volume, DevicePool& pool);

}  // namespace vellumar
