// LVM2 physical volumes and volume groups.
#pragma once

#include <cstdint>
#include <optional>

#include "core/block_device.h"
#include "core/device_pool.h"
#include "core/disk_list.h"
#include "core/records.h"
#include "partition/lvm_group.h"
#include "partition/lvm_label.h"

namespace vellumar {

struct LvmPhysicalVolume {
  LvmLabel label;
  // The group as the best metadata copy of this PV describes it: the highest seqno among the
  // copies whose checksum holds, else the highest among those that parse at all. Empty for
  // a PV without metadata areas (another PV of the group describes it) or with none readable.
  std::optional<LvmGroupParse> group;
};

// The label and metadata of the physical volume at byte pvStart, pvLength bytes long.
std::optional<LvmPhysicalVolume> ReadLvmPhysicalVolume(const BlockDevice& device, uint64_t pvStart, uint64_t pvLength);

// Looks for an LVM2 label on the physical volume that starts at pvStartSector of device.
// When one is found, the group record is created in list (or found again there, and given
// this PV's volumes when its metadata is newer) and the whole disk (partition == nullptr)
// or the partition gets its member fields. Returns true when a label was found.
bool HandOverLvmPhysicalVolume(const BlockDevice& device, DiskInfo& disk, PartitionInfo* partition,
                               uint64_t pvStartSector, DiskList& list);

// Appends an MBR or EBR record to disk.partitions, handed over first as a physical volume
// when its system id may hold one (MayHoldLvmPhysicalVolume).
void AppendMbrPartition(const BlockDevice& device, DiskInfo& disk, DiskList& list, PartitionInfo record);

// Recognises the file system of every logical volume of every group, and of the dynamic
// volumes (IdentifyDynamicVolumes): both run at the end of discovery.
void IdentifyLogicalVolumes(DiskList& list, DevicePool& pool);

}  // namespace vellumar
