// What an imaging run copies: a whole disk, or one volume of a disk (a partition, a region,
// a dynamic volume, an LVM2 logical volume) as its assembled bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/device_pool.h"
#include "core/disk_list.h"
#include "core/records.h"
#include "core/volume_view.h"

namespace vellumar {

struct ImageSource {
  const DiskInfo* disk = nullptr;
  const PartitionInfo* partition = nullptr;         // a volume of the disk,
  const LvmLogicalVolume* logicalVolume = nullptr;  // or a logical volume of the group; neither: the disk
  std::string devicePath;    // the device the bytes lie on ("" for a multi-disk or logical volume)
  uint64_t baseByte = 0;     // where the source begins on devicePath (0 for the disk itself)
  uint64_t lengthBytes = 0;  // the partition's length, or the disk's
  uint64_t diskBytes = 0;    // the holding disk's length (0 for a multi-disk or logical volume)
};

// The source for a disk of kind 0, a volume of it, or a logical volume of a group. The
// lengths come from the records; OpenImageSourceView gives the bytes.
ImageSource ResolveImageSource(const DiskInfo& disk, const PartitionInfo* partition = nullptr,
                               const LvmLogicalVolume* logicalVolume = nullptr);

// The sectors that the source's partition table or file system claims beyond what its device
// holds (the record was cut to the device); 0 for a whole disk.
uint64_t SectorsPastTheDevice(const ImageSource& source);

// The length of the source in 512-byte sectors.
uint64_t SectorsOf(const ImageSource& source);

// The reader of the source's bytes; nullptr (error set) when its device cannot be opened or
// the source is a group, which has no bytes of its own.
std::unique_ptr<VolumeView> OpenImageSourceView(const DiskList& disks, const ImageSource& source, DevicePool& pool,
                                                std::string* error);

// The same bytes (lengthBytes of them) read past the page cache, for reading a failed block
// again sector by sector, when the source lies on one block device; nullptr otherwise, and
// the sectors are read again through the source's own view.
std::unique_ptr<VolumeView> OpenImageSectorView(const ImageSource& source, uint64_t lengthBytes);

// Paths of every device the source's bytes may come from, for the test that a copy does
// not land on its own source.
std::vector<std::string> ImageSourceDevices(const DiskList& disks, const ImageSource& source);

}  // namespace vellumar
