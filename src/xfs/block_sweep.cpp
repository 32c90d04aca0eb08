/*
 * Reads the data section in chunks on worker threads and hands the blocks that pass the filter to
 * the visitor in order. Each worker reads a chunk into its own buffer, filters it there and copies
 * out the wanted blocks; OrderedWork then passes these results to the second callback, which calls
 * the visitor and moves the progress on. A stop request or a visitor returning false ends the
 * pass.
 */
#include "xfs/block_sweep.h"

#include <algorithm>
#include <vector>

#include "core/aligned_buffer.h"
#include "xfs/ordered_work.h"

namespace vellumar {

namespace {

// The wanted blocks of one read: their indexes, and their bytes one directory block each.
struct WantedBlocks {
  // Runs parallel to bytes: the block at index i has its bytes at i * dirBlockSize.
  std::vector<uint64_t> blocks;
  std::vector<std::byte> bytes;
};

}  // namespace

void SweepBlocks(const XfsSuperblock& sb, const VolumeView& view, const XfsSweepSettings& settings,
                 Progress& progress, const BlockFilter& wanted, const BlockVisitor& visit) {
  const uint64_t blockSize = sb.blockSize;
  const uint64_t dirBlockSize = sb.DirBlockSize();
  // Takes the smaller of the two sizes, so a truncated image is swept only as far as it has whole
  // blocks.
  const uint64_t blocks = std::min<uint64_t>(sb.dataBlocks, view.Size() / blockSize);
  progress.BeginRange(blocks, 0);
  if (blocks == 0) return;
  // At least one block, even when readBytes is smaller than a block. The clamp needs blocks to be
  // 1 or more, hence the return above.
  const uint64_t chunkBlocks = std::clamp<uint64_t>(settings.readBytes / blockSize, 1, blocks);
  // Rounded up for a short last chunk: 10 blocks in chunks of 4 make 3.
  const uint64_t chunks = (blocks + chunkBlocks - 1) / chunkBlocks;
  const unsigned threads = settings.threads == 0 ? SweepThreads() : settings.threads;
  // Each read carries the tail a directory block starting in its last block needs.
  std::vector<AlignedBuffer> buffers(std::min<uint64_t>(threads, chunks));
  OrderedWork<WantedBlocks>(
      chunks, threads,
      [&](uint64_t chunk, unsigned worker, Progress& stop) {
        WantedBlocks out;
        if (stop.StopRequested()) return out;
        AlignedBuffer& buffer = buffers[worker];
        // Allocated at a worker's first chunk and then reused. With 128 blocks of 4096 bytes and
        // directory blocks of 16384, it holds 524288 + 12288 bytes.
        if (buffer.size() == 0) buffer.Resize(chunkBlocks * blockSize + dirBlockSize - blockSize);
        const std::span<std::byte> bytes = buffer.Span();
        const uint64_t first = chunk * chunkBlocks;
        const uint64_t count = std::min(chunkBlocks, blocks - first);
        const uint64_t length = std::min<uint64_t>(bytes.size(), view.Size() - first * blockSize);
        view.Read(first * blockSize, bytes.first(length));  // unread bytes are zeroed
        // The reused buffer may still hold an earlier chunk past the volume's end; those bytes
        // must read as zeros.
        std::fill(bytes.begin() + length, bytes.end(), std::byte{0});
        for (uint64_t i = 0; i < count; ++i) {
          // Steps by one block but looks at a whole directory block, as one may start at any
          // block; neighbouring views overlap when it spans several.
          const ByteView block(bytes.data() + i * blockSize, dirBlockSize);
          if (!wanted(block)) continue;
          out.blocks.push_back(first + i);
          // Copied, because the worker's next chunk overwrites the buffer before the visitor may
          // have run.
          out.bytes.insert(out.bytes.end(), bytes.begin() + i * blockSize, bytes.begin() + i * blockSize + dirBlockSize);
        }
        return out;
      },
      [&](uint64_t chunk, WantedBlocks found) {
        // Catches a stop requested before the first result; for later chunks the return at the end
        // of the previous one does this.
        if (chunk == 0 && progress.StopRequested()) return false;
        for (std::size_t i = 0; i < found.blocks.size(); ++i) {
          if (!visit(found.blocks[i], ByteView(found.bytes.data() + i * dirBlockSize, dirBlockSize))) return false;
        }
        // The last block of the chunk: 10 blocks in chunks of 4 give positions 3, 7 and 9.
        progress.SetPosition(std::min(blocks, (chunk + 1) * chunkBlocks) - 1);
        return !progress.StopRequested();
      });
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
