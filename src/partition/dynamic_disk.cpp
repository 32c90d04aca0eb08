/*
 * Turns the configuration database of a dynamic disk into one group record whose partitions are
 * the group's volumes. The first disk whose database parses builds that record; later disks find
 * it by groupId and only fill in the members that lie on them. Members are matched by disk GUID
 * key, so a disk needs memberId and ldmDataStart set before it is attached. A separate pass then
 * recognises the file systems.
 */
#include "partition/dynamic_disk.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <vector>

#include "core/volume_view.h"
#include "fs/apply_recognition.h"

namespace vellumar {

void AttachMemberDisk(DiskInfo& group, const DiskInfo& disk) {
  if (disk.memberId.empty()) return;
  for (PartitionInfo& volume : group.partitions)
    for (auto& [index, member] : volume.members)
      if (member.path.empty() && GuidKey(member.diskGuid) == disk.memberId &&
          member.startSector <= std::numeric_limits<uint64_t>::max() - disk.ldmDataStart) {
        member.path = disk.devicePath;
        member.startSector += disk.ldmDataStart;
      }
}

void BuildDynamicVolumes(const LdmDatabase& db, DiskInfo& group, DiskList& list) {
  // Look-ups by object id, the first record of an id winning as in a walk in record order.
  std::map<uint64_t, const LdmVolume*> volumes;
  for (const LdmVolume& v : db.volumes) volumes.emplace(v.id, &v);
  std::map<uint64_t, const LdmDisk*> disks;
  for (const auto& [number, disk] : db.disks) disks.emplace(disk.id, &disk);
  std::map<uint64_t, std::vector<const LdmPartition*>> partsOf;
  for (const LdmPartition& part : db.partitions) partsOf[part.parentId].push_back(&part);

  for (const LdmComponent& c : db.components) {
    PartitionInfo p;
    p.name = c.name;
    p.memberLayout = c.layout;
    // A stripe unit beyond the record's 16 bits cannot be read; 0 makes striped reads fail.
    p.stripeSectors = c.stripeSize <= std::numeric_limits<uint16_t>::max() ? static_cast<uint16_t>(c.stripeSize) : 0;
    if (const auto v = volumes.find(c.parentId); v != volumes.end()) {
      p.volumeName = v->second->name;
      p.typeByte = v->second->partitionType;
      p.sectorCount = v->second->size;
      p.driveLetter = v->second->driveHint;
    }
    if (auto parts = partsOf.find(c.id); parts != partsOf.end()) {
      const bool spanned = c.layout == member_layout::kSpanned;
      std::stable_sort(parts->second.begin(), parts->second.end(),
                       [spanned](const LdmPartition* a, const LdmPartition* b) {
                         return spanned ? a->volumeOffset < b->volumeOffset : a->column < b->column;
                       });
      for (const LdmPartition* part : parts->second) {
        // 256 members use up keys 0 to 255; casting 256 would give 0 and overwrite the first
        // member.
        if (p.members.size() > std::numeric_limits<uint8_t>::max()) break;  // keys are one byte
        StripeMember m;
        m.startSector = part->start;
        m.sectorCount = part->size;
        // A partition whose disk record is missing still takes its key, so the members after it
        // keep their places.
        if (const auto d = disks.find(part->diskId); d != disks.end()) m.diskGuid = d->second->guid;
        p.members[static_cast<uint8_t>(p.members.size())] = m;
      }
    }
    group.partitions.push_back(std::move(p));
  }
  for (const auto& [number, disk] : db.disks)
    group.groupMembers.push_back({disk.name, GuidKey(disk.guid), FormatGuidText(disk.guid), ""});
  // The group record carries the same groupId as its disks, so its kind has to rule it out.
  for (const DiskInfo& d : list)
    if (d.kind != disk_kind::kLdmGroup && d.groupId == group.groupId) AttachMemberDisk(group, d);
}

void IdentifyDynamicVolumes(DiskList& list, DevicePool& pool) {
  for (DiskInfo& group : list) {
    if (group.kind != disk_kind::kLdmGroup) continue;
    for (PartitionInfo& volume : group.partitions) {
      const auto view = OpenPartitionView(group, volume, pool);
      if (view) ApplyRecognition(Recognise(*view), volume);
    }
  }
}

bool AnalyseDynamicDisk(const BlockDevice& device, DiskInfo& disk, DiskList& list) {
  const auto header = ReadPrivhead(device);
  if (!header) return false;
  DiskInfo fresh;
  fresh.kind = disk_kind::kLdmGroup;
  fresh.groupId = GuidKey(header->groupGuid);
  // The group's name makes the group's identity text; LDM groups have no other.
  fresh.vendorId = header->groupName;
  // Set before the VMDB is read: a disk whose database fails keeps these ids, and
  // BuildDynamicVolumes can still attach it if it is listed when another disk builds the group.
  disk.groupId = fresh.groupId;
  disk.memberId = GuidKey(header->diskGuid);
  disk.ldmDataStart = header->logicalDiskStart;
  const auto vmdb = ReadVmdb(device, *header);
  if (!vmdb) return false;

  auto isGroup = [&](const DiskInfo& d) { return d.kind == disk_kind::kLdmGroup && d.groupId == fresh.groupId; };
  if (DiskInfo* listed = list.Find(isGroup)) {
    AttachMemberDisk(*listed, disk);
    return true;
  }
  DiskInfo& group = list.Append(fresh);
  LdmDatabase db;
  // Removing the record lets the next disk of the group try its own copy of the database instead
  // of joining an empty group.
  if (!ParseVblkArea(db, *header, device, *vmdb)) {
    list.Remove(&group);
    return false;
  }
  BuildDynamicVolumes(db, group, list);
  AttachMemberDisk(group, disk);
  return true;
}

}  // namespace vellumar
