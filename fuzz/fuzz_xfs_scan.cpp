// The directory walk from a root inode and the lost-file scan over a small in-memory volume,
// with its inode sweep (AGI at byte 1024 of each group, inode btrees, chunk reading).
// Input: selector byte (bit 3: sparse inodes on v5), the file system's uuid (16 bytes, which v5
// blocks must carry), volume.
#include "core/progress.h"
#include "xfs/inode_chunks.h"
#include "xfs_fuzz_volume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  if (size < 17) return 0;
  CXfsVolume volume;
  fuzz::SmallGeometry(volume, data[0] & 1, data[0] & 2, (data[0] >> 2) & 1);
  volume.superblock.sectorSize = 512;
  if (data[0] & 8) volume.superblock.featuresIncompat |= xfs_inobt::kIncompatSparseInodes;
  for (int i = 0; i < 16; ++i) volume.superblock.uuid[i] = data[1 + i];
  MemoryDevice device(fuzz::Bytes(data + 17, size - 17));
  auto view = OpenRangeView(device, 0, device.Size());
  NullProgress progress;
  volume.ScanVolume(*view, progress);
  return 0;
}
