// The user attributes of an inode whose attribute fork is in extents or btree format: the tree
// of leaf and node blocks from logical block 0 of the fork, remote values from their blocks.
#pragma once

#include <cstdint>

#include "core/volume_view.h"
#include "fs/fs_engine.h"
#include "xfs/inode.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

// Every complete user entry that can be read; a block that cannot be read or trusted (an
// unreadable or unmapped block, a wrong magic, owner or checksum, a loop in the tree) leaves
// its entries out and says so in unreadable.
NodeAttributes ReadAttributeFork(const CXfsVolume& volume, const VolumeView& view, const XfsInode& inode,
                                 uint64_t inodeNumber);

}  // namespace vellumar
