// The inode sweep of the lost-file scan: every inode in use that the tree does not reach is
// attached. A folder goes under its parent (its ".." inode) when that is in the tree, named
// by the parent's entry if one still names it, else "目录<inode number>"; folders whose parent
// is lost too keep their own subtree and sit under the fixed folder "丢失的文件", as do the
// files no entry names ("文件<inode number>" with an extension guessed from their bytes).
#pragma once

#include "core/progress.h"
#include "core/volume_view.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

inline constexpr const char* kLostFilesFolderName = "丢失的文件";
inline constexpr const char* kLostFolderPrefix = "目录";
inline constexpr const char* kLostFilePrefix = "文件";

// Lists the in-use inodes of every group (inode btree, or the group's chunks where the tree
// is damaged, reported once) and attaches those volume.inodeMap lacks.
void SweepLostInodes(CXfsVolume& volume, const VolumeView& view, Progress& progress);

}  // namespace vellumar
