// One pass over every block of the data section in large reads, for the scans that examine
// each block in memory; the progress position is the block index.
#pragma once

#include <cstdint>
#include <functional>

#include "core/byte_view.h"
#include "core/progress.h"
#include "core/volume_view.h"
#include "fs/fs_node.h"
#include "xfs/superblock.h"

namespace vellumar {

// Called with each block's index and its bytes, a directory block long (the bytes past the
// volume's end read as zeros). Returning false stops the pass.
using BlockVisitor = std::function<bool(uint64_t block, ByteView bytes)>;

void SweepBlocks(const XfsSuperblock& sb, const VolumeView& view, Progress& progress, const BlockVisitor& visit);

// A fixed folder of a scan (as "丢失的文件"), a new child of root.
FsNode& AddFixedFolder(FsNode& root, const char* name);

}  // namespace vellumar
