// The whole open sequence on an input taken as a volume: superblock, copies, root, tree.
#include "core/progress.h"
#include "xfs_fuzz_volume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  MemoryDevice device(fuzz::Bytes(data, size));
  auto view = OpenRangeView(device, 0, device.Size());
  CXfsVolume volume;
  NullProgress progress;
  if (volume.OpenVolume(*view, progress)) volume.ScanVolume(*view, progress);
  return 0;
}
