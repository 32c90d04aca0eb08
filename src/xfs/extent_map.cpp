/*
 * Finds where the blocks of an inode's fork lie on the volume and reads them by logical block
 * number. WalkFork takes extents from the fork itself or descends the btree from the root held
 * there, with WalkBmbtChildren and WalkBmbtBlock calling each other one level at a time and
 * sharing one set of visited blocks. Extents go to a visitor that can stop the walk, and
 * unreadable ranges to an optional second one. ReadExtentMap gathers the extents into the sorted
 * list that ReadLogicalBlocks needs.
 */
#include "xfs/extent_map.h"

#include <algorithm>

#include "xfs/metadata_crc.h"

namespace vellumar {

namespace {

// Header sizes of bmbt blocks: v4 magic, level, numrecs, leftsib, rightsib; v5 adds blkno,
// lsn, uuid, owner, crc.
std::size_t BmbtHeader(const XfsSuperblock& sb) { return sb.HasCrc() ? xfs_header::kBmbtV5 : xfs_header::kBmbtV4; }

}  // namespace

bool ExtentByteRange(const CXfsVolume& volume, const XfsExtent& extent, uint64_t& offset, uint64_t& length) {
  const XfsSuperblock& sb = volume.superblock;
  if (extent.blockCount == 0 || !volume.BlockToOffset(extent.startBlock, offset)) return false;
  // An extent may not cross its allocation group. With agblocks 1000 and agblklog 10, start block
  // 2000 is block 976 of group 1, so 24 blocks fit and 25 are refused.
  const uint64_t groupBlock = extent.startBlock & ((uint64_t{1} << sb.agblklog) - 1);
  if (groupBlock + extent.blockCount > sb.agblocks) return false;
  // The last group may be shorter than the others: the extent must end inside the volume
  // (where the block count is plausible, reaching into the last group).
  const uint64_t firstBlock = offset / sb.blockSize;
  const bool countPlausible = sb.dataBlocks > uint64_t{sb.agcount - 1} * sb.agblocks;
  if (countPlausible && (firstBlock >= sb.dataBlocks || extent.blockCount > sb.dataBlocks - firstBlock)) return false;
  length = extent.blockCount * sb.blockSize;
  return true;
}

namespace {

// Walks the child blocks of a bmbt node (or of the root in the fork): count children, their
// first logical blocks by key(i), their fsblocks by pointer(i).
template <typename Key, typename Pointer>
void WalkBmbtChildren(const CXfsVolume& volume, const VolumeView& view, uint64_t owner, int childLevel,
                      std::set<uint64_t>& visited, const ExtentVisitor& visit, const LostBlocksVisitor& lost,
                      std::size_t count, const Key& key, const Pointer& pointer) {
  std::vector<std::byte> child(volume.superblock.blockSize);
  for (std::size_t i = 0; i < count; ++i) {
    const uint64_t fsb = pointer(i);
    uint64_t offset = 0;
    // The set spans the whole walk, so pointers that form a loop or share a child cannot recurse
    // forever or deliver the same block's extents twice.
    if (!visited.insert(fsb).second) continue;
    const auto loseRange = [&] {
      // With keys 0, 100 and 250, losing the second child reports 100 and 250; losing the third
      // reports 250 and UINT64_MAX, as no later key in this node bounds it.
      if (lost) lost(key(i), i + 1 < count ? key(i + 1) : UINT64_MAX);
    };
    const bool mapped = volume.BlockToOffset(fsb, offset);
    const ReadOutcome outcome = mapped ? view.Read(offset, child) : ReadOutcome{0, 0, false};
    const bool whole = outcome.ok && outcome.missingBytes == 0 && outcome.bytesRead == child.size();
    // A mapped block that was read only in part is reported lost and still walked, so the visitor
    // may get extents from a range already given to lost. The whole flag also keeps that range
    // from being reported a second time below.
    if (!whole) {
      loseRange();
      if (!mapped) continue;
    }
    bool stopped = false;
    const bool walked = WalkBmbtBlock(
        volume, view, ByteView(child), owner, childLevel, visited,
        [&](const XfsExtent& e) {
          if (!visit(e)) stopped = true;
          return !stopped;
        },
        lost);
    if (stopped) return;
    // A block read whole but refused (another structure, another owner, a failed checksum)
    // maps nothing of the range its key opens: that range is lost, not a hole.
    if (whole && !walked) loseRange();
  }
}

}  // namespace

// False means the block was refused before any extent was visited; failures further down reach the
// caller only through lost.
bool WalkBmbtBlock(const CXfsVolume& volume, const VolumeView& view, ByteView block, uint64_t owner, int expectedLevel,
                   std::set<uint64_t>& visited, const ExtentVisitor& visit, const LostBlocksVisitor& lost) {
  const XfsSuperblock& sb = volume.superblock;
  const bool v5 = sb.HasCrc();
  if (!block.Matches(0, v5 ? xfs_magic::kBmbtV5 : xfs_magic::kBmbtV4)) return false;
  if (v5 && block.U64Be(56) != owner) return false;
  const int level = block.U16Be(4);
  // Each step down must be exactly one level lower, which bounds the recursion by the level of the
  // root.
  if (level != expectedLevel) return false;
  if (!BmbtCrcSound(block, sb)) {
    volume.messages().Show(MessageKind::kError, "error", xfs_crc_message::kBmbt);
    return false;
  }
  const std::size_t header = BmbtHeader(sb);
  const std::size_t numrecs = block.U16Be(6);
  // Leaf records and key-pointer pairs both take 16 bytes, so one quotient serves both. A
  // 4096-byte v4 block with its 24-byte header has room for 254, and a node's pointers start at 24
  // + 254 × 8 = 2056 however few keys are in use. Clipping numrecs keeps a damaged count inside
  // the block.
  const std::size_t maxrecs = (block.size() - header) / 16;
  const std::size_t count = std::min(numrecs, maxrecs);
  if (level == 0) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!visit(SplitExtent(block.Sub(header + xfs_header::kExtentRecord * i, xfs_header::kExtentRecord))))
        return true;
    }
    return true;
  }
  // Node: keys (u64) from the header, pointers (u64 fsblock) from header + maxrecs × 8.
  const std::size_t pointers = header + maxrecs * 8;
  WalkBmbtChildren(
      volume, view, owner, level - 1, visited, visit, lost, count,
      [&](std::size_t i) { return block.U64Be(header + 8 * i); },
      [&](std::size_t i) { return block.U64Be(pointers + 8 * i); });
  return true;
}

bool DecodeBmbtRoot(const CXfsVolume& volume, ByteView fork, int& level, std::vector<uint64_t>& pointers) {
  level = fork.U16Be(0);
  const std::size_t numrecs = fork.U16Be(2);
  // The root has only a 4-byte header. A 336-byte fork has room for 332 / 16 = 20 pairs, so the
  // pointers start at 4 + 160 = 164. Unlike in a block, a count above the room is refused, not
  // clipped.
  const std::size_t maxrecs = fork.size() >= 4 ? (fork.size() - 4) / 16 : 0;
  if (numrecs > maxrecs) {
    volume.messages().Show(MessageKind::kError, "error", "be_bb_numrecs 大于10！");
    return false;
  }
  // The root points to blocks, so its level is at least 1; the upper limit also caps the recursion
  // depth.
  if (level < 1 || level > kMaxBmbtLevel) return false;
  pointers.clear();
  for (std::size_t i = 0; i < numrecs; ++i) pointers.push_back(fork.U64Be(4 + maxrecs * 8 + 8 * i));
  return true;
}

// False means a format with no extents to walk, such as local, or a refused root. Damage below the
// root still gives true.
bool WalkFork(const CXfsVolume& volume, const VolumeView& view, const XfsInode& inode, XfsFork which,
              uint64_t inodeNumber, const ExtentVisitor& visit, const LostBlocksVisitor& lost) {
  const bool data = which == XfsFork::kData;
  const ByteView fork = data ? inode.dataFork : inode.attrFork;
  const uint8_t format = data ? inode.format : inode.attrFormat;
  if (format == xfs_format::kExtents) {
    const uint64_t extents = data ? inode.dataExtents : inode.attrExtents;
    // The count in the inode is clipped to the records the fork can hold.
    const uint64_t count = std::min<uint64_t>(extents, fork.size() / xfs_header::kExtentRecord);
    for (uint64_t i = 0; i < count; ++i) {
      if (!visit(SplitExtent(fork.Sub(xfs_header::kExtentRecord * i, xfs_header::kExtentRecord)))) break;
    }
    return true;
  }
  if (format != xfs_format::kBtree) return false;
  int level = 0;
  std::vector<uint64_t> pointers;
  if (!DecodeBmbtRoot(volume, fork, level, pointers)) return false;
  std::set<uint64_t> visited;
  WalkBmbtChildren(
      volume, view, inodeNumber, level - 1, visited, visit, lost, pointers.size(),
      [&](std::size_t i) { return fork.U64Be(4 + 8 * i); }, [&](std::size_t i) { return pointers[i]; });
  return true;
}

// No lost visitor is passed, so unreadable parts of the tree are simply absent from out even when
// the result is true.
bool ReadExtentMap(const CXfsVolume& volume, const VolumeView& view, const XfsInode& inode, uint64_t inodeNumber,
                   std::vector<XfsExtent>& out, XfsFork fork) {
  out.clear();
  const bool ok = WalkFork(volume, view, inode, fork, inodeNumber, [&](const XfsExtent& e) {
    if (e.blockCount != 0) out.push_back(e);
    return true;
  });
  // ReadLogicalBlocks searches by bisection and ForEachDirBlock stops at the first extent past its
  // limit, so both depend on this order.
  std::stable_sort(out.begin(), out.end(),
                   [](const XfsExtent& a, const XfsExtent& b) { return a.logicalBlock < b.logicalBlock; });
  return ok;
}

void ReadLogicalBlocks(const CXfsVolume& volume, const VolumeView& view, const std::vector<XfsExtent>& extents,
                       uint64_t firstBlock, std::span<std::byte> out) {
  // Holes, unwritten extents and extents outside the volume are skipped below and so read as
  // zeros.
  std::fill(out.begin(), out.end(), std::byte{0});
  const uint64_t blockSize = volume.superblock.blockSize;
  const uint64_t lastBlock = firstBlock + (out.size() + blockSize - 1) / blockSize;  // exclusive
  auto it = std::upper_bound(extents.begin(), extents.end(), firstBlock,
                             [](uint64_t b, const XfsExtent& e) { return b < e.logicalBlock; });
  // The search finds the first extent starting after firstBlock, and the one before it may cover
  // that block. With extents starting at 0, 10 and 20 and firstBlock 12, it steps back from 20 to
  // 10.
  if (it != extents.begin()) --it;
  for (; it != extents.end() && it->logicalBlock < lastBlock; ++it) {
    const uint64_t end = it->logicalBlock + it->blockCount;
    if (end <= firstBlock || it->unwritten) continue;
    uint64_t offset = 0, length = 0;
    if (!ExtentByteRange(volume, *it, offset, length)) continue;
    const uint64_t from = std::max(firstBlock, it->logicalBlock);
    const uint64_t to = std::min(lastBlock, end);
    const uint64_t outOffset = (from - firstBlock) * blockSize;
    // For firstBlock 12 and an extent over blocks 10-13, two blocks go to the start of out, read
    // from two blocks into the extent. The minimum matters when out ends partway through a block.
    const uint64_t bytes = std::min<uint64_t>((to - from) * blockSize, out.size() - outOffset);
    view.Read(offset + (from - it->logicalBlock) * blockSize, out.subspan(outOffset, bytes));
  }
}

}  // namespace vellumar
