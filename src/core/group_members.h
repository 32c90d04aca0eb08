// Which members of an LVM2 or dynamic-disk group are in the disk list.
#pragma once

#include <vector>

#include "core/disk_list.h"
#include "core/records.h"

namespace vellumar {

// The members group's metadata lists that no disk or partition of list holds, in the order
// listed. An LVM2 physical volume is held by a disk of the group (or of no group yet) whose
// own or one of whose partitions' PV UUID matches; a dynamic disk by a disk of the group
// with that disk GUID. Empty for records that are not groups.
std::vector<const GroupMember*> MissingMembers(const DiskList& list, const DiskInfo& group);

}  // namespace vellumar
