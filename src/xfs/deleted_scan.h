// The deleted-file scan: freed inodes (mode 0 in a chunk of the inode btree, the btree's free
// bit, or chunks that left the btree and lie in free space) whose data fork still holds an
// extent map. Each extent is checked against the volume and against the blocks in use now
// (free-space btrees, the live tree's extents), so that reused blocks are never delivered as
// the deleted file's. Names and folders come from the entries a delete leaves in directory
// blocks; what has none goes under the fixed folder "已删除文件".
#pragma once

#include "core/progress.h"
#include "core/volume_view.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

inline constexpr const char* kDeletedFilesFolderName = "已删除文件";

// Adds the deleted files and folders found to the tree of the open (which must have run).
void ScanDeletedInodes(CXfsVolume& volume, const VolumeView& view, Progress& progress);

}  // namespace vellumar
