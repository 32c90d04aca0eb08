// The free-space readers: the input is a volume (a FAT32 or NTFS boot sector, its tables or
// bitmap and file records), and also a run list and a file record on its own. Every free
// run found must be ascending and inside the volume.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/block_device.h"
#include "core/byte_view.h"
#include "tools/freespace_extract.h"
#include "tools/freespace_ntfs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  const ByteView bytes(data, size);
  (void)DecodeRunList(bytes, nullptr);
  (void)FindUnnamedData(bytes, nullptr);

  const auto* first = reinterpret_cast<const std::byte*>(data);
  const MemoryDevice device(std::vector<std::byte>(first, first + size));
  const auto view = OpenRangeView(device, 0, device.Size());
  const auto list = BuildFreeSpaceList(*view, nullptr);
  if (!list) return 0;
  uint64_t end = 0;
  for (const ClusterRun& run : list->runs) {
    if (run.count == 0 || run.first < end || run.first < list->firstCluster) std::abort();
    end = run.first + run.count;
    if (list->ClusterByte(end - 1) + list->clusterBytes > size) std::abort();
  }
  return 0;
}
