// The probe table on a volume held in memory: every probe and label reader, and the search
// for a superblock copy.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/block_device.h"
#include "core/volume_view.h"
#include "fs/probe_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  vellumar::MemoryDevice device(std::vector<std::byte>(bytes, bytes + size), "fuzz.img");
  const auto view = vellumar::OpenRangeView(device, 0, size);
  vellumar::Recognise(*view);
  vellumar::RecogniseFromCopy(*view);
  return 0;
}
