// LVM2 label, PV header, metadata-area headers and the metadata text behind them, read from
// fuzz bytes as a physical volume, handed over and its logical volumes identified.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/block_device.h"
#include "core/disk_list.h"
#include "partition/lvm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  auto device = std::make_unique<MemoryDevice>(std::vector<std::byte>(bytes, bytes + size), "pv");
  const BlockDevice& dev = *device;
  DevicePool pool;
  pool.Adopt(std::move(device));
  DiskList list;
  DiskInfo disk;
  disk.devicePath = "pv";
  if (HandOverLvmPhysicalVolume(dev, disk, nullptr, 0, list)) {
    list.Append(disk);
    IdentifyLogicalVolumes(list, pool);
  }
  return 0;
}
