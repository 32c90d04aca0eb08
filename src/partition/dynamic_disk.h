// Windows dynamic disks: the private header and database (LDM) at the end of the disk.
#pragma once

#include "core/block_device.h"
#include "core/device_pool.h"
#include "core/disk_list.h"
#include "core/records.h"
#include "partition/dynamic_disk_header.h"
#include "partition/dynamic_disk_vblk.h"

namespace vellumar {

// Reads the disk's private header and database; builds or extends the disk-group record in
// list. True when the group's volumes were built or the disk was attached to its group.
// A group whose database does not parse is removed again.
bool AnalyseDynamicDisk(const BlockDevice& device, DiskInfo& disk, DiskList& list);

// One PartitionInfo per component of the database, appended to group.partitions, with its
// members in the order of their partition records. A member's start sector is its partition's
// start inside the logical disk until its disk is attached. Then every listed disk of the
// group is attached.
void BuildDynamicVolumes(const LdmDatabase& db, DiskInfo& group, DiskList& list);

// Marks the volumes of every disk group that hold XFS (fsMarker "SGI XFS", typeByte 0x83).
// Volumes over several disks can be read only once discovery has seen all of them.
void IdentifyDynamicVolumes(DiskList& list, DevicePool& pool);

// Gives every member of the group's volumes that lies on disk (its diskGuid key equals the
// disk's memberId) and has no disk yet the disk's devicePath, and moves its start by the
// disk's own logical-disk start (ldmDataStart): each disk of a group may place its logical
// disk elsewhere.
void AttachMemberDisk(DiskInfo& group, const DiskInfo& disk);

}  // namespace vellumar
