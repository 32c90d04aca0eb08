/*
 * Compares the members a group's metadata lists with the disk list and collects the unmatched
 * ones, leaving the LVM2 lookup to FindPhysicalVolumeHolder and matching dynamic disks here.
 */
#include "core/group_members.h"

#include <algorithm>

#include "core/logical_volume_view.h"

namespace vellumar {
namespace {

bool HoldsDynamicDisk(const DiskInfo& disk, const DiskInfo& group, const std::string& id) {
  return disk.kind == disk_kind::kDisk && disk.groupId == group.groupId && disk.memberId == id;
}

}  // namespace

std::vector<const GroupMember*> MissingMembers(const DiskList& list, const DiskInfo& group) {
  std::vector<const GroupMember*> missing;
  for (const GroupMember& m : group.groupMembers) {
    bool held = false;
    if (group.kind == disk_kind::kLvmGroup)
      held = FindPhysicalVolumeHolder(list, group, m.id).has_value();
    else if (group.kind == disk_kind::kLdmGroup)
      held = std::any_of(list.begin(), list.end(), [&](const DiskInfo& d) { return HoldsDynamicDisk(d, group, m.id); });
    else
      continue;
    // Points into group.groupMembers, so the result is valid only while group lives and that
    // vector is unchanged.
    if (!held) missing.push_back(&m);
  }
  return missing;
}

}  // namespace vellumar
