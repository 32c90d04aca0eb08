// The extended-partition reader on an image whose first extended boot record is sector 0.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/block_device.h"
#include "core/disk_list.h"
#include "partition/extended_chain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  vellumar::MemoryDevice device(std::vector<std::byte>(bytes, bytes + size), "fuzz.img");
  vellumar::DiskList list;
  vellumar::DiskInfo& disk = list.Append(vellumar::DiskInfo{});
  vellumar::ReadExtendedPartition(device, 0, disk, list, 0);
  return 0;
}
