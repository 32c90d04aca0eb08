// The data fork as a list of extents: inline extent records or a block-map btree ("BMAP" on
// v4, "BMA3" on v5) of any height up to the format's bound.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <vector>

#include "core/byte_view.h"
#include "core/volume_view.h"
#include "xfs/extent.h"
#include "xfs/inode.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

// Deeper btrees than this cannot address 2^64 blocks with the smallest block size.
inline constexpr int kMaxBmbtLevel = 16;

// Called for each leaf extent in key order; returning false stops the walk.
using ExtentVisitor = std::function<bool(const XfsExtent&)>;

// Called with a range of logical blocks [first, end) whose mapping could not be read (a bmbt
// block unreadable or missing); end UINT64_MAX: to the end of the file.
using LostBlocksVisitor = std::function<void(uint64_t first, uint64_t end)>;

// Byte range of an extent in the volume; false when it does not lie inside one group and
// inside the volume's blocks.
bool ExtentByteRange(const CXfsVolume& volume, const XfsExtent& extent, uint64_t& offset, uint64_t& length);

// Visits the leaf extents below one bmbt block whose level must be expectedLevel; false when
// the block itself is refused. Blocks already in visited, blocks of another owner (v5), levels
// that do not descend and blocks whose checksum fails (v5, reported) are skipped; the key range
// of a child block whose read failed or that was refused goes to lost when given.
bool WalkBmbtBlock(const CXfsVolume& volume, const VolumeView& view, ByteView block, uint64_t owner, int expectedLevel,
                   std::set<uint64_t>& visited, const ExtentVisitor& visit, const LostBlocksVisitor& lost = {});

// The root of a btree fork: level u16, numrecs u16, keys from +4, pointers (u64 fsblock)
// from +4 + maxrecs × 8 with maxrecs = (fork size − 4) / 16. False when numrecs exceeds
// maxrecs (reported with "be_bb_numrecs 大于10！") or the level is out of bounds.
bool DecodeBmbtRoot(const CXfsVolume& volume, ByteView fork, int& level, std::vector<uint64_t>& pointers);

// The two forks of an inode: file data (or directory blocks), and extended attributes.
enum class XfsFork : uint8_t { kData, kAttr };

// Visits every extent of one of the inode's forks (extent or btree format). False when the
// fork cannot be read: a btree root with more records than the fork holds is reported with
// "be_bb_numrecs 大于10！". The key ranges of bmbt blocks whose read failed go to lost when given.
bool WalkFork(const CXfsVolume& volume, const VolumeView& view, const XfsInode& inode, XfsFork fork,
              uint64_t inodeNumber, const ExtentVisitor& visit, const LostBlocksVisitor& lost = {});

// WalkFork over the data fork.
inline bool WalkDataFork(const CXfsVolume& volume, const VolumeView& view, const XfsInode& inode,
                         uint64_t inodeNumber, const ExtentVisitor& visit, const LostBlocksVisitor& lost = {}) {
  return WalkFork(volume, view, inode, XfsFork::kData, inodeNumber, visit, lost);
}

// All extents of a fork, sorted by logical block.
bool ReadExtentMap(const CXfsVolume& volume, const VolumeView& view, const XfsInode& inode, uint64_t inodeNumber,
                   std::vector<XfsExtent>& out, XfsFork fork = XfsFork::kData);

// Fills out with the file's bytes from logical block firstBlock on, through sorted extents:
// holes and unwritten extents read as zeros.
void ReadLogicalBlocks(const CXfsVolume& volume, const VolumeView& view, const std::vector<XfsExtent>& extents,
                       uint64_t firstBlock, std::span<std::byte> out);

}  // namespace vellumar
