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

// One PartitionInfo per component of the database (name the component's, volumeName its
// volume's), appended to group.partitions, with its members in the volume's order: a spanned
// (or simple) volume's by their offset in the volume, a striped or RAID-5 volume's by their
// column, records of equal keys in record order. A member's start sector is its partition's
// start inside the logical disk until its disk is attached. Every disk record of the
// database becomes one of the group's groupMembers. Then every listed disk of the group is
// attached.
void BuildDynamicVolumes(const LdmDatabase& db, DiskInfo& group, DiskList& list);

// Recognises the file system and label of every volume of every disk group; typeByte stays
// the volume record's partition type. Volumes over several disks can be read only once
// discovery has seen all of them.
void IdentifyDynamicVolumes(DiskList& list, DevicePool& pool);

// Gives every member of the group's volumes that lies on disk (its diskGuid key equals the
// disk's memberId) and has no disk yet the disk's devicePath, and moves its start by the
// disk's own logical-disk start (ldmDataStart): each disk of a group may place its logical
// disk elsewhere.
void AttachMemberDisk(DiskInfo& group, const DiskInfo& disk);

}  // namespace vellumar
