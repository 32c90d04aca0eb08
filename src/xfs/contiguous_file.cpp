/*
 * Packs the start of a file's single extent into the node's handle and unpacks it again.
 * ContiguousFileHandle admits only inodes whose one extent is enough to copy the file, and
 * ContiguousFileExtent rebuilds that extent from the handle and the node's size.
 */
#include "xfs/contiguous_file.h"

#include "xfs/attributes.h"
#include "xfs/xfs_format.h"

namespace vellumar {

namespace {

// Rounds up without adding to size first, which could overflow; 4097 bytes in blocks of 4096 need
// 2. blockSize must not be 0, which both callers check.
uint64_t BlocksOf(uint64_t size, uint32_t blockSize) { return size / blockSize + (size % blockSize != 0 ? 1 : 0); }

}  // namespace

uint64_t ContiguousFileHandle(const XfsInode& inode, bool crcSound, uint32_t blockSize) {
  if (blockSize == 0 || !crcSound || inode.Type() != xfs_mode::kRegular || inode.format != xfs_format::kExtents)
    return 0;
  if ((inode.flags & xfs_inode_flag::kRealtime) != 0 || inode.size == 0) return 0;
  if (inode.dataExtents != 1 || inode.dataFork.size() < xfs_header::kExtentRecord) return 0;
  const XfsExtent e = SplitExtent(inode.dataFork.Sub(0, xfs_header::kExtentRecord));
  // The extent must cover the whole size: a file needing 3 blocks with only 2 mapped ends in a
  // hole.
  if (e.unwritten || e.logicalBlock != 0 || e.blockCount < BlocksOf(inode.size, blockSize)) return 0;
  // Last, as the dearest: attributes the save would have to read the inode for.
  if (UserAttributesInInode(inode) != NodeAttributes{}) return 0;
  // Raised by one so that a start at block 0 differs from the handle 0, which means none.
  return e.startBlock + 1;
}

std::optional<XfsExtent> ContiguousFileExtent(const FsNode& node, uint32_t blockSize) {
  // A deleted file's handle has another meaning and must not be read as a block number.
  if (blockSize == 0 || node.IsDeleted() || !node.IsFile() || node.handle == 0) return std::nullopt;
  return XfsExtent{0, node.handle - 1, BlocksOf(node.size, blockSize), false};
}

}  // namespace vellumar
