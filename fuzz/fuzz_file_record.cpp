// The NTFS file-record check and repair, and the $Volume label walk over the same bytes: the
// input's first 512 bytes are the boot sector, record 3 follows as the boot sector says.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/block_device.h"
#include "core/volume_view.h"
#include "fs/volume_label.h"
#include "ntfs/file_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  std::vector<std::byte> record(bytes, bytes + size);
  vellumar::CheckFileRecord(record);
  vellumar::MemoryDevice device(std::vector<std::byte>(bytes, bytes + size), "fuzz.img");
  const auto boot = vellumar::ReadBytes(device, 0, 512);
  vellumar::NtfsLabel(*vellumar::OpenRangeView(device, 0, size), vellumar::ByteView(boot));
  return 0;
}
