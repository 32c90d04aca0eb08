/*
 * Settles which bytes an imaging run copies and opens readers for them. ResolveImageSource fills
 * an ImageSource from the disk records, and the other functions work from that. An empty
 * devicePath marks a source that is not one stretch of a single device: it gets no direct view,
 * and its devices are gathered from the volume's members or the group's disks. A logical volume
 * takes precedence over a partition throughout.
 */
#include "tools/imaging_source.h"

#include "core/logical_volume_view.h"
#include "tools/imaging_direct_view.h"

namespace vellumar {

ImageSource ResolveImageSource(const DiskInfo& disk, const PartitionInfo* partition,
                               const LvmLogicalVolume* logicalVolume) {
  ImageSource source;
  // Only pointers are kept, so the records must stay alive and in place as long as the source is
  // used.
  source.disk = &disk;
  source.partition = partition;
  source.logicalVolume = logicalVolume;
  if (logicalVolume) {
    source.lengthBytes = logicalVolume->sizeSectors * SECTOR_SIZE;
    return source;
  }
  if (partition && partition->memberLayout != member_layout::kSingle) {
    // A record without a sector size counts in SECTOR_SIZE units; 1000 sectors of 4096 bytes make
    // 4096000 bytes.
    source.lengthBytes = partition->sectorCount * (partition->bytesPerSector ? partition->bytesPerSector : SECTOR_SIZE);
    return source;
  }
  source.devicePath = disk.devicePath;
  source.diskBytes = disk.sizeBytes;
  source.baseByte = partition ? partition->startSector * SECTOR_SIZE : 0;
  source.lengthBytes = partition ? partition->sectorCount * SECTOR_SIZE : disk.sizeBytes;
  return source;
}

uint64_t SectorsPastTheDevice(const ImageSource& source) {
  // Comparing first keeps the unsigned difference from wrapping when the claim is smaller or 0. A
  // claim of 1000 sectors with 900 held gives 100.
  if (source.logicalVolume && source.logicalVolume->claimedSectors > source.logicalVolume->sizeSectors)
    return source.logicalVolume->claimedSectors - source.logicalVolume->sizeSectors;
  if (source.partition && source.partition->claimedSectors > source.partition->sectorCount)
    return source.partition->claimedSectors - source.partition->sectorCount;
  return 0;
}

uint64_t SectorsOf(const ImageSource& source) { return source.lengthBytes / SECTOR_SIZE; }

std::unique_ptr<VolumeView> OpenImageSourceView(const DiskList& disks, const ImageSource& source, DevicePool& pool,
                                                std::string* error) {
  // A group passes only together with one of its logical volumes.
  if (source.disk == nullptr || (source.disk->kind != disk_kind::kDisk && !source.logicalVolume)) {
    if (error) *error = "a volume group has no sectors of its own: image one of its volumes";
    return nullptr;
  }
  if (source.logicalVolume) {
    auto view = OpenLogicalVolumeView(disks, *source.disk, *source.logicalVolume, pool);
    if (!view && error) *error = "its physical volumes cannot be read";
    return view;
  }
  if (source.partition) return OpenPartitionView(*source.disk, *source.partition, pool, error);
  const BlockDevice* device = pool.Get(source.disk->devicePath);
  if (device == nullptr) {
    if (error) *error = pool.LastError();
    return nullptr;
  }
  // The length is what the opened device reports, while lengthBytes comes from the disk record, so
  // the two can differ.
  return OpenRangeView(*device, 0, device->Size());
}

std::unique_ptr<VolumeView> OpenImageSectorView(const ImageSource& source, uint64_t lengthBytes) {
  if (source.devicePath.empty()) return nullptr;
  // Offset 0 of this view is baseByte on the device, so offsets count from the start of the
  // source.
  return DirectRangeView::Open(source.devicePath, source.baseByte, lengthBytes);
}

std::vector<std::string> ImageSourceDevices(const DiskList& disks, const ImageSource& source) {
  std::vector<std::string> paths;
  // A path may be listed twice; OpenTargetDisk only looks for matches, so repeats do no harm
  // there.
  if (!source.devicePath.empty()) paths.push_back(source.devicePath);
  if (source.partition)
    for (const auto& [index, member] : source.partition->members)
      if (!member.path.empty()) paths.push_back(member.path);
  // A logical volume: every disk of its group, and every physical volume not yet given a
  // group (the view takes such a disk when its UUID matches).
  auto ungroupedVolume = [](const DiskInfo& disk) {
    // A disk with a group is judged by the groupId comparison below alone.
    if (!disk.groupId.empty()) return false;
    if (!disk.memberId.empty()) return true;
    for (const PartitionInfo& p : disk.partitions)
      if (!p.pvUuid.empty()) return true;
    return false;
  };
  // Needs source.disk to be set, as ResolveImageSource does.
  if (source.logicalVolume)
    for (const DiskInfo& disk : disks)
      if (disk.kind == disk_kind::kDisk && (disk.groupId == source.disk->groupId || ungroupedVolume(disk)))
        paths.push_back(disk.devicePath);
  return paths;
}

}  // namespace vellumar
