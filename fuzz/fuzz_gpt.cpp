// The GPT reader on an image whose header lies at sector 1.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/block_device.h"
#include "core/disk_list.h"
#include "partition/gpt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  vellumar::MemoryDevice device(std::vector<std::byte>(bytes, bytes + size), "fuzz.img");
  vellumar::DiskList list;
  vellumar::DiskInfo& disk = list.Append(vellumar::DiskInfo{});
  int counter = 0;
  vellumar::ReadGpt(device, 1, disk, list, counter);
  return 0;
}
