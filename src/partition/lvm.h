// LVM2 physical volumes and volume groups.
#pragma once

#include <cstdint>

#include "core/block_device.h"
#include "core/device_pool.h"
#include "core/disk_list.h"
#include "core/records.h"

namespace vellumar {

// Looks for an LVM2 label on the physical volume that starts at pvStartSector of device.
// When one is found, the group record is created in list (or found again there) and the
// whole disk (partition == nullptr) or the partition gets its member fields. Returns true
// when a label was found.
bool HandOverLvmPhysicalVolume(const BlockDevice& device, DiskInfo& disk, PartitionInfo* partition,
                               uint64_t pvStartSector, DiskList& list);

// Marks the logical volumes of every group that hold XFS.
void IdentifyLogicalVolumes(DiskList& list, DevicePool& pool);

}  // namespace vellumar
