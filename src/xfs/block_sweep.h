// One pass over every block of the data section in large reads, for the scans that examine
// each block in memory; the progress position is the block index. The reads and a first look
// at each block run on worker threads; the blocks that look worth it reach the visitor on the
// calling thread, in ascending order, whatever the read size and thread count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/byte_view.h"
#include "core/progress.h"
#include "core/volume_view.h"
#include "fs/fs_node.h"
#include "xfs/superblock.h"

namespace vellumar {

// How the scans and the open read: bytes per sweep read (rounded to whole blocks), worker
// threads (0: one per CPU, at most eight), and the entries of a folder whose inodes the open's
// workers read ahead at a time (folders of fewer entries are read on the calling thread).
// None of them changes what an open or a scan finds.
struct XfsSweepSettings {
  uint64_t readBytes = 512u << 10;
  unsigned threads = 0;
  std::size_t folderWindow = 4096;
};

// Says, from its first bytes, whether a block is worth the visitor's look. Runs on worker
// threads: it may only read its argument.
using BlockFilter = std::function<bool(ByteView bytes)>;
// Called with each wanted block's index and its bytes, a directory block long (the bytes past
// the volume's end read as zeros). Returning false stops the pass.
using BlockVisitor = std::function<bool(uint64_t block, ByteView bytes)>;

void SweepBlocks(const XfsSuperblock& sb, const VolumeView& view, const XfsSweepSettings& settings,
                 Progress& progress, const BlockFilter& wanted, const BlockVisitor& visit);

// A fixed folder of a scan (as "丢失的文件"), a new child of root.
FsNode& AddFixedFolder(FsNode& root, const char* name);

}  // namespace vellumar
