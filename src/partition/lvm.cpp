#include "partition/lvm.h"

#include "core/byte_view.h"

namespace vellumar {

bool HandOverLvmPhysicalVolume(const BlockDevice& device, DiskInfo& disk, PartitionInfo*,
                               uint64_t pvStartSector, DiskList&) {
  const auto sector = ReadBytes(device, (pvStartSector + 1) * disk.sectorSize, disk.sectorSize);
  return ByteView(sector).Matches(0, "LABELONE");
}

void IdentifyLogicalVolumes(DiskList&, DevicePool&) {}

}  // namespace vellumar
