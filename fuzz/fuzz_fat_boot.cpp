// FAT boot-sector checks and geometry from arbitrary bytes: the checks, the decoding of the
// fields, and the geometry search over the input as a volume; the FAT table read from it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/block_device.h"
#include "fat/fat_table.h"
#include "fat/geometry.h"
#include "fs/boot_sector_tests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  using namespace vellumar::fat;
  const ByteView sector(data, std::min<std::size_t>(size, 512));
  CheckFat16Boot(sector);
  CheckFat32Boot(sector);
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  const MemoryDevice device(std::vector<std::byte>(bytes, bytes + size));
  const auto view = OpenRangeView(device, 0, device.Size());
  for (const bool fat32 : {false, true}) {
    FatGeometry decoded;
    if (DecodeBootSector(sector, fat32, decoded) && CompleteGeometry(decoded, size)) {
      // Every usable cluster lies inside the volume and inside the FAT.
      if (decoded.clusterLimit > decoded.entryCount) __builtin_trap();
      if (decoded.ClusterOffset(decoded.clusterLimit - 1) + decoded.ClusterBytes() > size) __builtin_trap();
    }
    FatGeometry found;
    if (fat32 ? ReadFatGeometry32(*view, found) : ReadFatGeometry16(*view, found)) {
      if (!found.Usable(2) || found.ClusterBytes() == 0) __builtin_trap();
      FatTable table;
      table.Load(*view, found);
      for (uint32_t c = 0; c < found.clusterLimit && c < 4096; ++c) {
        const uint32_t next = table.Next(c);
        if (next != 0 && !found.Usable(next)) __builtin_trap();
      }
    }
  }
  return 0;
}
