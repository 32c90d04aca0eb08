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
// members in the order of their partition records. Member start sectors are the partition's
// start plus the logical-disk start of header. Then every listed disk of the group is attached.
void BuildDynamicVolumes(const LdmDatabase& db, DiskInfo& group, const LdmPrivhead& header, DiskList& list);

// Marks the volumes of every disk group that hold XFS (fsMarker "SGI XFS", typeByte 0x83).
// Volumes over several disks can be read only once discovery has seen all of them.
void IdentifyDynamicVolumes(DiskList& list, DevicePool& pool);

// Gives every member of the group's volumes that lies on disk (its diskGuid key equals the
// disk's memberId) the disk's devicePath.
void AttachMemberDisk(DiskInfo& group, const DiskInfo& disk);

}  // namespace vellumar
