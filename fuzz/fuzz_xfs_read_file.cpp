// The reader that delivers a file's bytes, over an in-memory volume: the input is the volume,
// its first inode the file (any format and fork), the file's size from the input too. Every
// delivered and unreadable range must lie below the size, in increasing order, and the
// unreadable bytes reported must add up to the count returned.
#include "xfs/xfs_engine.h"
#include "xfs_fuzz_volume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  if (size < 3) return 0;
  NullMessages messages;
  const fuzz::SmallXfsEngine volume(fuzz::Bytes(data + 3, size - 3), data[0] & 1, messages);
  const FsNode node = fuzz::SmallXfsEngine::File((uint64_t{data[1]} << 8 | data[2]) * 97);
  fuzz::CheckingSink sink(node.size);
  const NodeReadResult result = volume.engine.ReadFile(node, sink);
  if (result.unreadableBytes != sink.unreadable) std::abort();
  return 0;
}
