/*
 * Maps an LVM2 logical volume onto the devices that hold its physical volumes. Each stripe names
 * its physical volume by UUID; that UUID is looked up among the listed disks and partitions, the
 * device is taken from the pool, and the extent number becomes a byte offset on it. A failed
 * lookup gives an empty member instead of an error, so the other stripes keep their positions.
 */
#include "core/logical_volume_view.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace vellumar {

std::string LvmUuidKey(std::string_view uuid) {
  std::string key;
  for (char c : uuid)
    if (c != '-') key.push_back(c);
  return key;
}

std::optional<PhysicalVolumeHolder> FindPhysicalVolumeHolder(const DiskList& list, const DiskInfo& group,
                                                             const std::string& pvId) {
  for (const DiskInfo& disk : list) {
    if (disk.kind != disk_kind::kDisk) continue;
    if (!disk.groupId.empty() && disk.groupId != group.groupId) continue;
    // A match on the disk itself wins over one on its partitions, and a null partition tells the
    // caller that offsets count from the start of the disk.
    if (!disk.memberId.empty() && LvmUuidKey(disk.memberId) == pvId) return PhysicalVolumeHolder{&disk, nullptr};
    for (const PartitionInfo& p : disk.partitions)
      if (!p.pvUuid.empty() && LvmUuidKey(p.pvUuid) == pvId) return PhysicalVolumeHolder{&disk, &p};
  }
  return std::nullopt;
}

namespace {

// The extent from pvStartExtent to the end of physical volume pvId of group on its device
// (missing when it is not listed or cannot be opened).
LayoutMember FindPhysicalVolume(const DiskList& list, const DiskInfo& group, const std::string& pvId, DevicePool& pool,
                                uint64_t extentBytes, uint64_t pvStartExtent) {
  const auto holder = FindPhysicalVolumeHolder(list, group, pvId);
  if (!holder) return {};
  const BlockDevice* device = pool.Get(holder->disk->devicePath);
  if (device == nullptr) return {};
  // A whole disk has no recorded end here, so UINT64_MAX stands in until the device size bounds
  // it.
  uint64_t dataStart = holder->disk->peStart * SECTOR_SIZE, end = UINT64_MAX;
  if (const PartitionInfo* p = holder->partition) {
    // pvPeStart counts from the start of the partition: with 512-byte sectors, startSector 2048
    // and pvPeStart 2048 put extent 0 at byte 2097152.
    dataStart = (p->startSector + p->pvPeStart) * SECTOR_SIZE;
    if (p->sectorCount) end = (p->startSector + p->sectorCount) * SECTOR_SIZE;
  }
  end = std::min(end, device->Size());
  // An extent number that overflows the byte range lies beyond any device.
  if (pvStartExtent > (UINT64_MAX - dataStart) / std::max<uint64_t>(extentBytes, 1)) return {};
  // The check above guarantees that neither the product nor the sum wraps.
  const uint64_t start = dataStart + pvStartExtent * extentBytes;
  // A start at or past the end gives length 0, where a plain subtraction would wrap to a huge
  // length.
  return {device, start, start < end ? end - start : 0};
}

}  // namespace

VolumeLayout LogicalVolumeLayout(const DiskList& list, const DiskInfo& group, const LvmLogicalVolume& volume,
                                 DevicePool& pool) {
  VolumeLayout layout;
  layout.size = volume.sizeSectors * SECTOR_SIZE;
  const uint64_t extentBytes = uint64_t{group.extentSize} * SECTOR_SIZE;
  for (const LvmSegment& seg : volume.segments) {
    LayoutSegment place;
    place.start = uint64_t{seg.startExtent} * extentBytes;
    // The length covers the whole segment, not one stripe: 100 extents on 2 stripes take 50
    // extents from each.
    place.length = uint64_t{seg.extentCount} * extentBytes;
    const uint64_t n = seg.stripes.size();
    if (n > 1) {
      place.kind = LayoutKind::kStriped;
      place.chunk = uint64_t{seg.stripeSizeSectors} * SECTOR_SIZE;
    }
    // A striped segment needs the same number of extents on each stripe.
    if (n == 1 || (n > 1 && seg.extentCount % n == 0))
      for (const LvmSegment::Stripe& stripe : seg.stripes)
        place.members.push_back(
            FindPhysicalVolume(list, group, LvmUuidKey(stripe.pvId), pool, extentBytes, stripe.pvStartExtent));
    // A segment left without members is still added, so its range keeps its place in the layout.
    layout.segments.push_back(std::move(place));
  }
  return layout;
}

std::unique_ptr<VolumeView> OpenLogicalVolumeView(const DiskList& list, const DiskInfo& group,
                                                  const LvmLogicalVolume& volume, DevicePool& pool) {
  if (group.kind != disk_kind::kLvmGroup) return nullptr;
  return OpenLayoutView(LogicalVolumeLayout(list, group, volume, pool));
}

}  // namespace vellumar
