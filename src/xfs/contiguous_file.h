// Files the tree can copy without their inode: a regular file whose bytes all lie in one
// written extent from its first block, in an inode that passed its check and holds no
// attributes (an empty attribute fork is none). The tree keeps that extent's start in the
// node's handle, so that a save finds where the file begins and copies it without reading
// the inode again.
// handle of a file node: 0, or the extent's start fsblock + 1 (deleted files keep their own).
#pragma once

#include <cstdint>
#include <optional>

#include "fs/fs_node.h"
#include "xfs/extent.h"
#include "xfs/inode.h"

namespace vellumar {

// The handle a file node of this inode gets: 0 unless the file is such a file.
uint64_t ContiguousFileHandle(const XfsInode& inode, bool crcSound, uint32_t blockSize);

// The one extent of a file node whose handle the tree set, cut to the blocks its size needs.
std::optional<XfsExtent> ContiguousFileExtent(const FsNode& node, uint32_t blockSize);

}  // namespace vellumar
