// The lost-partition search over arbitrary sectors: every candidate test (probe table, MFT
// and FAT confirmations, backups, XFS group copies) on a disk held in memory, by the sector
// scan and by the geometry search in each unit.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/block_device.h"
#include "core/device_pool.h"
#include "core/progress.h"
#include "tools/partition_search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  DevicePool pool;
  pool.Adopt(std::make_unique<MemoryDevice>(std::vector<std::byte>(bytes, bytes + size), "fuzz.img"));
  DiskInfo disk;
  disk.devicePath = "fuzz.img";
  disk.sizeBytes = size;
  disk.tracksPerCylinder = 2;
  disk.sectorsPerTrack = 4;
  NullProgress progress;
  ScanSectors(disk, pool, 0, size / 512, progress);
  for (const SearchUnit unit : {SearchUnit::kCylinder, SearchUnit::kHead, SearchUnit::kSector})
    SearchByGeometry(disk, pool, unit, 0, progress);
  return 0;
}
