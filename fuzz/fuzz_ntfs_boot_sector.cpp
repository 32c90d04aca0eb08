// The NTFS boot sector: geometry with its sector, cluster and record-size encodings.
#include <cstddef>
#include <cstdint>

#include "ntfs/boot_sector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto g = vellumar::ReadNtfsBootSector(vellumar::ByteView(reinterpret_cast<const std::byte*>(data), size));
  if (g && (g->recordBytes < 1024 || g->recordBytes > 4096 || g->clusterBytes == 0)) __builtin_trap();
  return 0;
}
