/*
 * Walks one allocation group's btree depth first and hands its leaf records to a visitor, checking
 * each block before using its contents. Pending blocks wait on an explicit stack together with the
 * level they must show. Records are delivered while the walk is still running, so a refusal can
 * come after some were visited, and the caller must be ready to discard them.
 */
#include "xfs/ag_btree.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "core/aligned_buffer.h"
#include "xfs/crc32c.h"

namespace vellumar {

uint64_t GroupBlocks(const XfsSuperblock& sb, uint32_t group) {
  // Widened to 64 bits before multiplying. With agblocks 1000 and dataBlocks 3500, group 3 starts
  // at 3000 and has 500 blocks.
  const uint64_t first = uint64_t{group} * sb.agblocks;
  if (group >= sb.agcount || first >= sb.dataBlocks) return 0;
  return std::min<uint64_t>(sb.agblocks, sb.dataBlocks - first);
}

uint64_t GroupStart(const XfsSuperblock& sb, uint32_t group) { return uint64_t{group} * sb.agblocks * sb.blockSize; }

bool UuidMatches(ByteView b, std::size_t offset, const XfsSuperblock& sb) {
  const auto& uuid = sb.MetadataUuid();
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    if (b.U8(offset + i) != uuid[i]) return false;
  }
  return true;
}

bool WalkAgBtree(const CXfsVolume& volume, const VolumeView& view, uint32_t group, uint32_t root, uint32_t levels,
                 const AgBtreeShape& shape, Progress& progress, const AgRecordVisitor& visit) {
  namespace bt = xfs_ag_btree;
  const XfsSuperblock& sb = volume.superblock;
  const bool v5 = sb.HasCrc();
  const uint64_t groupBlocks = GroupBlocks(sb, group);
  const uint64_t groupStart = GroupStart(sb, group);
  if (levels < 1 || levels > bt::kMaxLevel) return false;
  const std::size_t header = v5 ? bt::kHeaderV5 : bt::kHeaderV4;
  // Keeps the unsigned subtractions of the header size below from wrapping.
  if (sb.blockSize <= header) return false;
  std::vector<std::pair<uint32_t, unsigned>> pending{{root, levels - 1}};
  std::set<uint32_t> visited;
  AlignedBuffer block(sb.blockSize);
  while (!pending.empty()) {
    // A stop also returns true, so the caller must ask progress whether the walk was complete.
    if (progress.StopRequested()) return true;
    const auto [agbno, expected] = pending.back();
    pending.pop_back();
    // Block 0 of a group holds its superblock copy, so no btree block can be there. The visited
    // set also guarantees that the walk ends.
    if (agbno == 0 || agbno >= groupBlocks || !visited.insert(agbno).second) return false;
    const uint64_t at = groupStart + uint64_t{agbno} * sb.blockSize;
    if (!view.Read(at, block.Span()).ok) return false;
    const ByteView b(block.Span());
    // The level must drop by exactly one per step, from levels - 1 at the root to 0 in the leaves.
    if (!b.Matches(0, v5 ? shape.magicV5 : shape.magicV4) || b.U16Be(bt::kLevel) != expected) return false;
    // The stored block number counts 512-byte units from the volume's start: byte offset 8192 is
    // 16.
    if (v5 && (b.U64Be(bt::kBlkno) != at / 512 || !UuidMatches(b, bt::kUuid, sb) || b.U32Be(bt::kOwner) != group ||
               !XfsCrcMatches(b, bt::kCrc))) {
      return false;
    }
    const unsigned count = b.U16Be(bt::kNumrecs);
    if (expected == 0) {
      if (count > (sb.blockSize - header) / shape.recordSize) return false;
      for (unsigned i = 0; i < count; ++i) {
        // The record points into the one reused buffer, so a visitor must copy what it wants to
        // keep.
        if (!visit(b.Sub(header + i * shape.recordSize, shape.recordSize))) return false;
      }
      continue;
    }
    const std::size_t maxrecs = (sb.blockSize - header) / (shape.keySize + 4);
    if (count == 0 || count > maxrecs) return false;
    // Pointers start after room for maxrecs keys, not after the count keys in use. With 4096-byte
    // blocks, a 56-byte header and 8-byte keys, maxrecs is 336 and the pointers start at 2744.
    const std::size_t pointers = header + maxrecs * shape.keySize;
    // Pushed last to first, so the leftmost child is popped next and the records come in key
    // order.
    for (unsigned i = count; i-- > 0;) pending.emplace_back(b.U32Be(pointers + i * 4), expected - 1);
  }
  return true;
}

}  // namespace vellumar
