// The block-map btree walk over an in-memory volume: the input is the volume, its first
// inode a btree-format inode whose root and blocks come from the input.
#include "xfs/extent_map.h"
#include "xfs/inode.h"
#include "xfs_fuzz_volume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  if (size < 1) return 0;
  CXfsVolume volume;
  fuzz::SmallGeometry(volume, data[0] & 1, false, 0);
  MemoryDevice device(fuzz::Bytes(data + 1, size - 1));
  auto view = OpenRangeView(device, 0, device.Size());
  std::vector<std::byte> inodeBytes(256);
  view->Read(0, inodeBytes);
  auto inode = DecodeInode(ByteView(inodeBytes), volume.superblock);
  if (!inode) return 0;
  inode->format = xfs_format::kBtree;
  uint64_t total = 0;
  WalkDataFork(volume, *view, *inode, 16, [&](const XfsExtent& e) {
    total += e.blockCount;
    return true;
  });
  return 0;
}
