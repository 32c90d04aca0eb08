#include "partition/lvm.h"

#include <cstdint>

#include "core/logical_volume_view.h"
#include "fs/apply_recognition.h"
#include "partition/dynamic_disk.h"
#include "partition/mbr.h"

namespace vellumar {
namespace {

bool Better(const LvmGroupParse& a, bool aCrc, const LvmGroupParse& b, bool bCrc) {
  if (aCrc != bCrc) return aCrc;
  return a.seqno > b.seqno;
}

// True when a segment of the group maps onto the physical volume uuid.
bool GroupUsesPv(const DiskInfo& group, const std::string& uuid) {
  for (const auto& lv : group.logicalVolumes)
    for (const auto& seg : lv.segments)
      for (const auto& stripe : seg.stripes)
        if (stripe.pvId == uuid) return true;
  return false;
}

// Physical volumes met before the group was known (they carry no metadata) join it now.
void AdoptEarlierMembers(DiskList& list, const DiskInfo& group) {
  for (DiskInfo& d : list) {
    if (d.kind != disk_kind::kDisk || !d.groupId.empty()) continue;
    bool member = !d.memberId.empty() && GroupUsesPv(group, LvmUuidKey(d.memberId));
    for (const PartitionInfo& p : d.partitions)
      member = member || (!p.pvUuid.empty() && GroupUsesPv(group, LvmUuidKey(p.pvUuid)));
    if (member) d.groupId = group.groupId;
  }
}

}  // namespace

std::optional<LvmPhysicalVolume> ReadLvmPhysicalVolume(const BlockDevice& device, uint64_t pvStart, uint64_t pvLength) {
  auto label = ReadLvmLabel(device, pvStart, pvLength);
  if (!label) return std::nullopt;
  LvmPhysicalVolume pv{std::move(*label), std::nullopt};
  bool bestCrc = false;
  for (const LvmMetadataText& copy : ReadLvmMetadata(device, pvStart, pvLength, pv.label)) {
    const LvmTextParse text = ParseLvmText(copy.text);
    // A copy whose checksum holds must also parse whole; a damaged one is used for what it gives.
    if (copy.crcOk && !text.ok) continue;
    auto group = ParseVolumeGroup(text.root, pv.label.pvUuid);
    if (!group) continue;
    if (!pv.group || Better(*group, copy.crcOk, *pv.group, bestCrc)) {
      pv.group = std::move(group);
      bestCrc = copy.crcOk;
    }
  }
  return pv;
}

bool HandOverLvmPhysicalVolume(const BlockDevice& device, DiskInfo& disk, PartitionInfo* partition,
                               uint64_t pvStartSector, DiskList& list) {
  const uint64_t pvStart = pvStartSector * SECTOR_SIZE;
  if (pvStart >= device.Size()) return false;
  uint64_t pvLength = device.Size() - pvStart;
  if (partition != nullptr && partition->sectorCount != 0 && partition->sectorCount < UINT64_MAX / SECTOR_SIZE)
    pvLength = std::min(pvLength, partition->sectorCount * SECTOR_SIZE);
  const auto pv = ReadLvmPhysicalVolume(device, pvStart, pvLength);
  if (!pv) return false;

  std::string groupId;
  // The first extent lies at the start of the data area; the group's text says the same
  // as pe_start when it lists this PV.
  uint64_t peStart = pv->label.dataAreas.empty() ? 0 : pv->label.dataAreas.front().offset / SECTOR_SIZE;
  uint32_t peCount = 0, extentSize = 0;
  if (pv->group) {
    const DiskInfo& parsed = pv->group->group;
    groupId = parsed.groupId;
    if (pv->group->memberFound) {
      peStart = parsed.peStart;
      peCount = parsed.peCount;
    }
    extentSize = parsed.extentSize;
    // The first physical volume seen makes the group record; a later one with newer
    // metadata (a PV that was absent when the group last changed holds an older copy)
    // replaces its volumes.
    DiskInfo* listed = list.Find(
        [&](const DiskInfo& d) { return d.kind == disk_kind::kLvmGroup && d.diskNumber == parsed.diskNumber; });
    if (listed == nullptr) {
      DiskInfo group = parsed;
      group.pvStartSector = pvStartSector;
      AdoptEarlierMembers(list, list.Append(group));
    } else if (parsed.lvmSeqno > listed->lvmSeqno) {
      listed->logicalVolumes = parsed.logicalVolumes;
      listed->sizeBytes = parsed.sizeBytes;
      listed->extentSize = parsed.extentSize;
      listed->lvmSeqno = parsed.lvmSeqno;
      listed->groupMembers = parsed.groupMembers;
      AdoptEarlierMembers(list, *listed);
    }
  } else {
    // No metadata here: the group comes from another physical volume, seen before or
    // after this one.
    const std::string uuid = LvmUuidKey(pv->label.pvUuid);
    if (const DiskInfo* g =
            list.Find([&](const DiskInfo& d) { return d.kind == disk_kind::kLvmGroup && GroupUsesPv(d, uuid); })) {
      groupId = g->groupId;
      extentSize = g->extentSize;
    }
  }

  if (partition == nullptr) {
    disk.memberId = pv->label.pvUuid;
    disk.peStart = peStart;
    disk.peCount = peCount;
    disk.extentSize = extentSize;
  } else {
    partition->pvUuid = pv->label.pvUuid;
    partition->pvPeStart = peStart;
    partition->pvPeCount = peCount;
  }
  if (!groupId.empty()) disk.groupId = groupId;
  return true;
}

void AppendMbrPartition(const BlockDevice& device, DiskInfo& disk, DiskList& list, PartitionInfo record) {
  if (MayHoldLvmPhysicalVolume(record.typeByte))
    HandOverLvmPhysicalVolume(device, disk, &record, record.startSector, list);
  disk.partitions.push_back(std::move(record));
}

void IdentifyLogicalVolumes(DiskList& list, DevicePool& pool) {
  for (DiskInfo& group : list) {
    if (group.kind != disk_kind::kLvmGroup) continue;
    for (LvmLogicalVolume& lv : group.logicalVolumes) {
      if (lv.segments.empty()) continue;
      const auto view = OpenLogicalVolumeView(list, group, lv, pool);
      if (view) ApplyRecognition(Recognise(*view), lv);
    }
  }
  // This runs once discovery has seen every disk, which multi-disk dynamic volumes need too.
  IdentifyDynamicVolumes(list, pool);
}

}  // namespace vellumar
