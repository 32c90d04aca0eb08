// Engine object basics: block and inode numbers to byte offsets of the volume.
#include "xfs/xfs_volume.h"

namespace vellumar {

namespace {
// Shared by every volume constructed without a Messages of its own.
NullMessages gNoMessages;
}  // namespace

CXfsVolume::CXfsVolume() : messages_(gNoMessages) {}
CXfsVolume::CXfsVolume(Messages& messages) : messages_(messages) {}

// fsblock = agno << agblklog | agbno; the group number keeps all its bits.
bool CXfsVolume::BlockToOffset(uint64_t block, uint64_t& offset) const {
  const unsigned log = superblock.agblklog;
  // Shifting a 64-bit value by 64 or more is undefined, so such a superblock maps no block.
  if (log >= 64) return false;
  const uint64_t group = block >> log;
  // With agblklog 4 and agblocks 10, block 0x23 is block 3 of group 2, hence volume block 2 * 10 +
  // 3 = 23. Numbers 10 to 15 within a group name no block, as agblocks need not fill the bits.
  const uint64_t groupBlock = block & ((uint64_t{1} << log) - 1);
  if (group >= superblock.agcount || groupBlock >= superblock.agblocks) return false;
  offset = (group * superblock.agblocks + groupBlock) * superblock.blockSize;
  return true;
}

// inode = agno << (agblklog + inopblog) | agbno << inopblog | index.
bool CXfsVolume::InodeToOffset(uint64_t inode, uint64_t& offset) const {
  const unsigned indexBits = superblock.inopblog;
  const unsigned inoBits = superblock.agblklog + indexBits;
  if (inoBits >= 64) return false;
  const uint64_t group = inode >> inoBits;
  const uint64_t groupBlock = (inode >> indexBits) & ((uint64_t{1} << superblock.agblklog) - 1);
  const uint64_t index = inode & ((uint64_t{1} << indexBits) - 1);
  // A group's first block holds its superblock copy, never inodes; this also refuses inode 0.
  if (group >= superblock.agcount || groupBlock >= superblock.agblocks || groupBlock == 0) return false;
  offset = (group * superblock.agblocks + groupBlock) * superblock.blockSize + index * superblock.inodeSize;
  return true;
}

bool CXfsVolume::ReadInodeBytes(const VolumeView& view, uint64_t inode, std::vector<std::byte>& out) const {
  uint64_t offset = 0;
  if (!InodeToOffset(inode, offset)) return false;
  // Zeroed first, since callers reuse the buffer. True means only that the number is in range;
  // DecodeInode judges the bytes.
  out.assign(superblock.inodeSize, std::byte{0});
  view.Read(offset, out);
  return true;
}

void CXfsVolume::ReserveInodeMap(const VolumeView& view) {
  constexpr uint64_t kMostReserved = uint64_t{1} << 24;
  // The min keeps the unsigned difference from wrapping: icount 100 with ifree 120 gives 0.
  const uint64_t inUse = superblock.icount - std::min(superblock.ifree, superblock.icount);
  const uint64_t room = view.Size() / std::max<uint64_t>(superblock.inodeSize, 256);
  inodeMap.Reserve(static_cast<std::size_t>(std::min({inUse, room, kMostReserved})));
}

FsNode* CXfsVolume::FindNode(uint64_t inode) const {
  return inodeMap.Find(inode);
}

}  // namespace vellumar
