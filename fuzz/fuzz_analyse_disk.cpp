// A whole disk image, held in memory, through the disk analysis.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/block_device.h"
#include "core/disk_list.h"
#include "partition/analyse_disk.h"

// Copies the input into a memory device and lists it with the same path and size, so the analysis
// sees a disk exactly as long as the input, even when that is empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  vellumar::MemoryDevice device(std::vector<std::byte>(bytes, bytes + size), "fuzz.img");
  vellumar::DiskList list;
  vellumar::DiskInfo disk;
  disk.devicePath = device.Path();
  disk.sizeBytes = size;
  // AnalyseDisk gets the entry that Append returns, not the local disk.
  vellumar::DiskInfo& listed = list.Append(disk);
  vellumar::AnalyseDisk(device, listed, list);
  return 0;
}
