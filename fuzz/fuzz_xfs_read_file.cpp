// The reader that delivers a file's bytes, over an in-memory volume: the input is the volume,
// its first inode the file (any format and fork), as a bare node of a size from the input and
// as the node the tree makes of the inode (which may keep the file's one extent). Every
// delivered and unreadable range must lie below the size, in increasing order, and the
// unreadable bytes reported must add up to the count returned.
#include "xfs/xfs_engine.h"
#include "xfs_fuzz_volume.h"

namespace {

void CheckRead(const vellumar::XfsEngine& engine, const vellumar::FsNode& node) {
  vellumar::fuzz::CheckingSink sink(node.size);
  const vellumar::NodeReadResult result = engine.ReadFile(node, sink);
  if (result.unreadableBytes != sink.unreadable) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  if (size < 3) return 0;
  NullMessages messages;
  fuzz::SmallXfsEngine volume(fuzz::Bytes(data + 3, size - 3), data[0] & 1, messages);
  FsNode node = fuzz::SmallXfsEngine::File((uint64_t{data[1]} << 8 | data[2]) * 97);
  CheckRead(volume.engine, node);
  if (volume.TreeNode(node) && node.IsFile() && !node.IsSymlink()) CheckRead(volume.engine, node);
  return 0;
}
