// Reads the entries of a directory inode: short-form, or every data block of its data space
// (block, leaf and node forms, extent or btree fork), one directory block at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/progress.h"
#include "core/volume_view.h"
#include "xfs/directory.h"
#include "xfs/extent.h"
#include "xfs/inode.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

// False when the directory is refused (a short-form count that cannot fit, reported); a data fork that
// cannot be read gives no entries. A block whose "." names another inode is reported with
// "inumber 与 Inode_number不等！" and contributes nothing; the entries of a block whose checksum
// fails are kept, marked damagedBlock, and the block is reported.
bool ReadDirectoryEntries(const CXfsVolume& volume, const VolumeView& view, const XfsInode& inode, uint64_t inodeNumber,
                          std::vector<XfsDirEntry>& out, Progress& progress);

// Visits each directory block of the data space of a directory with these sorted extents.
// dirBlock is the directory block's index, block its bytes; returning false stops.
using DirBlockVisitor = std::function<bool(uint64_t dirBlock, ByteView block)>;
void ForEachDirBlock(const CXfsVolume& volume, const VolumeView& view, const std::vector<XfsExtent>& extents,
                     const DirBlockVisitor& visit);

}  // namespace vellumar
