#include "xfs/block_sweep.h"

#include <algorithm>

#include "core/aligned_buffer.h"

namespace vellumar {

namespace {

constexpr uint64_t kSweepBytes = 4u << 20;

}  // namespace

void SweepBlocks(const XfsSuperblock& sb, const VolumeView& view, Progress& progress, const BlockVisitor& visit) {
  const uint64_t blockSize = sb.blockSize;
  const uint64_t dirBlockSize = sb.DirBlockSize();
  const uint64_t blocks = std::min<uint64_t>(sb.dataBlocks, view.Size() / blockSize);
  progress.BeginRange(blocks, 0);
  // Each chunk is read with the tail a directory block starting in its last block needs.
  const uint64_t chunkBlocks = std::max<uint64_t>(1, std::min(kSweepBytes / blockSize, blocks));
  AlignedBuffer buffer(chunkBlocks * blockSize + dirBlockSize - blockSize);
  const std::span<std::byte> chunk = buffer.Span();
  for (uint64_t first = 0; first < blocks && !progress.StopRequested(); first += chunkBlocks) {
    const uint64_t count = std::min(chunkBlocks, blocks - first);
    const uint64_t wanted = std::min<uint64_t>(chunk.size(), view.Size() - first * blockSize);
    view.Read(first * blockSize, chunk.first(wanted));  // unread bytes are zeroed
    std::fill(chunk.begin() + wanted, chunk.end(), std::byte{0});
    for (uint64_t i = 0; i < count; ++i) {
      if (!visit(first + i, ByteView(chunk.data() + i * blockSize, dirBlockSize))) return;
    }
    progress.SetPosition(first + count - 1);
  }
}

FsNode& AddFixedFolder(FsNode& root, const char* name) {
  FsNode& folder = root.children.emplace_back();
  folder.name = name;
  folder.SetNodeType(node_type::kFolder);
  folder.mode = node_mode::kDirectory;
  folder.parent = &root;
  return folder;
}

}  // namespace vellumar
