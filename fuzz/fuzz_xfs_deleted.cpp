// The deleted-file scan over a small in-memory volume: AGF and AGI btrees, the sweep for
// directory blocks and inode slots, leftover extent maps and btree roots of freed inodes, the
// entries that survive in free regions; then every deleted file found is delivered.
// Input: selector byte (bit 0 v5, bit 1 ftype, bit 2 dirblklog 1, bit 3 sparse inodes), the
// file system's uuid (16 bytes, which v5 blocks must carry), volume.
#include "core/progress.h"
#include "fs/fs_engine.h"
#include "xfs/deleted_scan.h"
#include "xfs/freed_dir_entries.h"
#include "xfs/inode_chunks.h"
#include "xfs/xfs_engine.h"
#include "xfs_fuzz_volume.h"

namespace {

void DeliverAll(const vellumar::XfsEngine& engine, const vellumar::FsNode& node) {
  for (const vellumar::FsNode& child : node.children) {
    if (child.IsDeleted() && child.IsFile()) {
      vellumar::fuzz::CheckingSink sink(child.size);
      if (engine.ReadFile(child, sink).unreadableBytes != sink.unreadable) std::abort();
    }
    DeliverAll(engine, child);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  if (size < 17) return 0;
  MemoryDevice device(fuzz::Bytes(data + 17, size - 17));
  auto view = OpenRangeView(device, 0, device.Size());
  NullMessages messages;
  XfsEngine engine(*view, messages);
  CXfsVolume& volume = engine.Volume();
  fuzz::SmallGeometry(volume, data[0] & 1, data[0] & 2, (data[0] >> 2) & 1);
  volume.superblock.sectorSize = 512;
  if (data[0] & 8) volume.superblock.featuresIncompat |= xfs_inobt::kIncompatSparseInodes;
  for (int i = 0; i < 16; ++i) volume.superblock.uuid[i] = data[1 + i];
  FreedDirEntries(ByteView(data + 17, size - 17), volume.superblock);
  NullProgress progress;
  std::vector<std::byte> root;
  volume.rootNode.number = volume.superblock.rootInode;
  if (volume.ReadRootInode(*view, root).empty()) {
    volume.ReadInode(*view, ByteView(root), volume.rootNode.number, volume.rootNode, progress);
  }
  ScanDeletedInodes(volume, *view, progress);
  DeliverAll(engine, volume.rootNode);
  return 0;
}
