// Inode core and data-fork decode: the input's first 256 bytes (after a selector byte) are
// the inode, the whole input is the volume its extents and btree blocks point into.
#include "xfs/extent_map.h"
#include "xfs/inode.h"
#include "xfs/symlink.h"
#include "xfs_fuzz_volume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  if (size < 1) return 0;
  CXfsVolume volume;
  fuzz::SmallGeometry(volume, data[0] & 1, data[0] & 2, 0);
  MemoryDevice device(fuzz::Bytes(data + 1, size - 1));
  auto view = OpenRangeView(device, 0, device.Size());
  std::vector<std::byte> inodeBytes(256);
  view->Read(0, inodeBytes);
  const auto inode = DecodeInode(ByteView(inodeBytes), volume.superblock);
  if (!inode) return 0;
  std::vector<XfsExtent> extents;
  ReadExtentMap(volume, *view, *inode, 16, extents);
  ReadSymlinkTarget(volume, *view, *inode, 16);
  return 0;
}
