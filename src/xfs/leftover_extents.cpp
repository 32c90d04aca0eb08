#include "xfs/leftover_extents.h"

#include <algorithm>
#include <set>

#include "xfs/extent_map.h"

namespace vellumar {

namespace {

// Logical blocks a leftover record may reach; past that a record is noise, not a file's.
constexpr uint64_t kMaxLogicalBlock = uint64_t{1} << 32;

bool InVolume(const CXfsVolume& volume, const XfsExtent& e) {
  uint64_t offset = 0, length = 0;
  return ExtentByteRange(volume, e, offset, length);
}

// Sorted by logical block; an extent overlapping one before it, or outside the volume, is
// dropped (the latter noted).
void Settle(const CXfsVolume& volume, XfsLeftoverMap& map) {
  std::stable_sort(map.extents.begin(), map.extents.end(),
                   [](const XfsExtent& a, const XfsExtent& b) { return a.logicalBlock < b.logicalBlock; });
  std::vector<XfsExtent> kept;
  uint64_t end = 0;
  for (const XfsExtent& e : map.extents) {
    if (!InVolume(volume, e) || e.logicalBlock >= kMaxLogicalBlock) {
      map.beyondVolume = true;
      continue;
    }
    if (e.logicalBlock < end) continue;
    end = e.logicalBlock + e.blockCount;
    kept.push_back(e);
  }
  map.extents = std::move(kept);
}

// Records from the fork start until a zero or implausible one (no blocks, not after the one
// before, outside the volume).
void LeftoverRecords(const CXfsVolume& volume, ByteView fork, XfsLeftoverMap& map) {
  uint64_t end = 0;
  for (std::size_t at = 0; at + xfs_header::kExtentRecord <= fork.size(); at += xfs_header::kExtentRecord) {
    const ByteView record = fork.Sub(at, xfs_header::kExtentRecord);
    if (record.U64Be(0) == 0 && record.U64Be(8) == 0) return;
    const XfsExtent e = SplitExtent(record);
    if (e.blockCount == 0 || e.logicalBlock < end || e.logicalBlock >= kMaxLogicalBlock) return;
    if (!InVolume(volume, e)) {
      map.beyondVolume = !map.extents.empty();
      return;
    }
    end = e.logicalBlock + e.blockCount;
    map.extents.push_back(e);
  }
}

// A bmbt block one level below a root of this level, of this owner.
bool ChildBlockFits(const CXfsVolume& volume, const VolumeView& view, uint64_t fsb, int level, uint64_t owner,
                    std::vector<std::byte>& block) {
  uint64_t offset = 0;
  if (!volume.BlockToOffset(fsb, offset) || !view.Read(offset, block).ok) return false;
  const ByteView b(block);
  const bool v5 = volume.superblock.HasCrc();
  if (!b.Matches(0, v5 ? xfs_magic::kBmbtV5 : xfs_magic::kBmbtV4) || b.U16Be(4) != level - 1) return false;
  return !v5 || b.U64Be(56) == owner;
}

// The root in the fork's first bytes, tried with every fork size it could have had (di_forkoff
// × 8 for each offset, or the whole literal area). False when no size gives sound pointers.
bool LeftoverBtree(const CXfsVolume& volume, const VolumeView& view, ByteView fork, uint64_t number,
                   XfsLeftoverMap& map) {
  const int level = fork.U16Be(0);
  const std::size_t numrecs = fork.U16Be(2);
  if (level < 1 || level > kMaxBmbtLevel || numrecs == 0) return false;
  std::vector<std::byte> block(volume.superblock.blockSize);
  std::size_t triedMaxrecs = SIZE_MAX;
  for (std::size_t size = fork.size() & ~std::size_t{7}; size >= 8; size -= 8) {
    const std::size_t maxrecs = (size - 4) / 16;
    if (maxrecs == triedMaxrecs || maxrecs < numrecs) continue;
    triedMaxrecs = maxrecs;
    const std::size_t pointers = 4 + maxrecs * 8;
    bool fits = true;
    for (std::size_t i = 0; i < numrecs && fits; ++i) {
      fits = ChildBlockFits(volume, view, fork.U64Be(pointers + 8 * i), level, number, block);
    }
    if (!fits) continue;
    std::set<uint64_t> visited;
    for (std::size_t i = 0; i < numrecs; ++i) {
      const uint64_t fsb = fork.U64Be(pointers + 8 * i);
      if (!visited.insert(fsb).second) continue;
      ChildBlockFits(volume, view, fsb, level, number, block);
      WalkBmbtBlock(volume, view, ByteView(block), number, level - 1, visited, [&](const XfsExtent& e) {
        if (e.blockCount != 0) map.extents.push_back(e);
        return true;
      });
    }
    map.fromBtree = true;
    return true;
  }
  return false;
}

}  // namespace

XfsLeftoverMap LeftoverExtents(const CXfsVolume& volume, const VolumeView& view, const XfsInode& inode,
                               uint64_t number) {
  XfsLeftoverMap map;
  if (inode.mode != 0) {
    // An intact image: its own map, under its own format.
    if (inode.format == xfs_format::kExtents || inode.format == xfs_format::kBtree) {
      WalkDataFork(volume, view, inode, number, [&](const XfsExtent& e) {
        if (e.blockCount != 0) map.extents.push_back(e);
        return true;
      });
      map.fromBtree = inode.format == xfs_format::kBtree;
    }
  } else if (!LeftoverBtree(volume, view, inode.dataFork, number, map)) {
    LeftoverRecords(volume, inode.dataFork, map);
  }
  Settle(volume, map);
  return map;
}

}  // namespace vellumar
