#include "xfs/extent_map.h"

#include <algorithm>

namespace vellumar {

namespace {

// Header sizes of bmbt blocks: v4 magic, level, numrecs, leftsib, rightsib; v5 adds blkno,
// lsn, uuid, owner, crc.
std::size_t BmbtHeader(const XfsSuperblock& sb) { return sb.HasCrc() ? 72 : 24; }

}  // namespace

bool ExtentByteRange(const CXfsVolume& volume, const XfsExtent& extent, uint64_t& offset, uint64_t& length) {
  const XfsSuperblock& sb = volume.superblock;
  if (extent.blockCount == 0 || !volume.BlockToOffset(extent.startBlock, offset)) return false;
  const uint64_t groupBlock = extent.startBlock & ((uint64_t{1} << sb.agblklog) - 1);
  if (groupBlock + extent.blockCount > sb.agblocks) return false;
  length = extent.blockCount * sb.blockSize;
  return true;
}

bool WalkBmbtBlock(const CXfsVolume& volume, const VolumeView& view, ByteView block, uint64_t owner,
                   int expectedLevel, std::set<uint64_t>& visited, const ExtentVisitor& visit) {
  const XfsSuperblock& sb = volume.superblock;
  const bool v5 = sb.HasCrc();
  if (!block.Matches(0, v5 ? "BMA3" : "BMAP")) return false;
  if (v5 && block.U64Be(56) != owner) return false;
  const int level = block.U16Be(4);
  if (level != expectedLevel) return false;
  const std::size_t header = BmbtHeader(sb);
  const std::size_t numrecs = block.U16Be(6);
  const std::size_t maxrecs = (block.size() - header) / 16;
  const std::size_t count = std::min(numrecs, maxrecs);
  if (level == 0) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!visit(SplitExtent(block.Sub(header + 16 * i, 16)))) return true;
    }
    return true;
  }
  // Node: keys (u64) from the header, pointers (u64 fsblock) from header + maxrecs × 8.
  const std::size_t pointers = header + maxrecs * 8;
  std::vector<std::byte> child(sb.blockSize);
  for (std::size_t i = 0; i < count; ++i) {
    const uint64_t fsb = block.U64Be(pointers + 8 * i);
    uint64_t offset = 0;
    if (!volume.BlockToOffset(fsb, offset) || !visited.insert(fsb).second) continue;
    view.Read(offset, child);  // what cannot be read is zeroed
    bool stopped = false;
    WalkBmbtBlock(volume, view, ByteView(child), owner, level - 1, visited, [&](const XfsExtent& e) {
      if (!visit(e)) stopped = true;
      return !stopped;
    });
    if (stopped) return true;
  }
  return true;
}

bool DecodeBmbtRoot(const CXfsVolume& volume, ByteView fork, int& level, std::vector<uint64_t>& pointers) {
  level = fork.U16Be(0);
  const std::size_t numrecs = fork.U16Be(2);
  const std::size_t maxrecs = fork.size() >= 4 ? (fork.size() - 4) / 16 : 0;
  if (numrecs > maxrecs) {
    volume.messages().Show(MessageKind::kError, "error", "be_bb_numrecs 大于10！");
    return false;
  }
  if (level < 1 || level > kMaxBmbtLevel) return false;
  pointers.clear();
  for (std::size_t i = 0; i < numrecs; ++i) pointers.push_back(fork.U64Be(4 + maxrecs * 8 + 8 * i));
  return true;
}

bool WalkDataFork(const CXfsVolume& volume, const VolumeView& view, const XfsInode& inode,
                  uint64_t inodeNumber, const ExtentVisitor& visit) {
  const ByteView fork = inode.dataFork;
  if (inode.format == xfs_format::kExtents) {
    const uint64_t count = std::min<uint64_t>(inode.dataExtents, fork.size() / 16);
    for (uint64_t i = 0; i < count; ++i) {
      if (!visit(SplitExtent(fork.Sub(16 * i, 16)))) break;
    }
    return true;
  }
  if (inode.format != xfs_format::kBtree) return false;
  int level = 0;
  std::vector<uint64_t> pointers;
  if (!DecodeBmbtRoot(volume, fork, level, pointers)) return false;
  std::set<uint64_t> visited;
  std::vector<std::byte> child(volume.superblock.blockSize);
  for (const uint64_t fsb : pointers) {
    uint64_t offset = 0;
    if (!volume.BlockToOffset(fsb, offset) || !visited.insert(fsb).second) continue;
    view.Read(offset, child);  // what cannot be read is zeroed
    bool stopped = false;
    WalkBmbtBlock(volume, view, ByteView(child), inodeNumber, level - 1, visited, [&](const XfsExtent& e) {
      if (!visit(e)) stopped = true;
      return !stopped;
    });
    if (stopped) break;
  }
  return true;
}

bool ReadExtentMap(const CXfsVolume& volume, const VolumeView& view, const XfsInode& inode,
                   uint64_t inodeNumber, std::vector<XfsExtent>& out) {
  out.clear();
  const bool ok = WalkDataFork(volume, view, inode, inodeNumber, [&](const XfsExtent& e) {
    if (e.blockCount != 0) out.push_back(e);
    return true;
  });
  std::stable_sort(out.begin(), out.end(),
                   [](const XfsExtent& a, const XfsExtent& b) { return a.logicalBlock < b.logicalBlock; });
  return ok;
}

void ReadLogicalBlocks(const CXfsVolume& volume, const VolumeView& view, const std::vector<XfsExtent>& extents,
                       uint64_t firstBlock, std::span<std::byte> out) {
  std::fill(out.begin(), out.end(), std::byte{0});
  const uint64_t blockSize = volume.superblock.blockSize;
  const uint64_t lastBlock = firstBlock + (out.size() + blockSize - 1) / blockSize;  // exclusive
  auto it = std::upper_bound(extents.begin(), extents.end(), firstBlock,
                             [](uint64_t b, const XfsExtent& e) { return b < e.logicalBlock; });
  if (it != extents.begin()) --it;
  for (; it != extents.end() && it->logicalBlock < lastBlock; ++it) {
    const uint64_t end = it->logicalBlock + it->blockCount;
    if (end <= firstBlock || it->unwritten) continue;
    uint64_t offset = 0, length = 0;
    if (!ExtentByteRange(volume, *it, offset, length)) continue;
    const uint64_t from = std::max(firstBlock, it->logicalBlock);
    const uint64_t to = std::min(lastBlock, end);
    const uint64_t outOffset = (from - firstBlock) * blockSize;
    const uint64_t bytes = std::min<uint64_t>((to - from) * blockSize, out.size() - outOffset);
    view.Read(offset + (from - it->logicalBlock) * blockSize, out.subspan(outOffset, bytes));
  }
}

}  // namespace vellumar
