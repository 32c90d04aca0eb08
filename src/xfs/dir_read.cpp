/*
 * Turns a directory inode into a list of entries. A short-form directory is parsed straight from
 * the data fork; otherwise the sorted extent map is read first, and ForEachDirBlock walks it in
 * windows of about 1 MiB, handing over one directory block at a time. The callback in
 * ReadDirectoryEntries parses the block, compares its "." entry with the inode and appends the
 * names, so a bad block costs its own entries and not the whole listing.
 */
#include "xfs/dir_read.h"

#include <algorithm>
#include <bit>
#include <string>

#include "xfs/extent_map.h"
#include "xfs/metadata_crc.h"

namespace vellumar {

namespace {

// Directory blocks read at once when their extents run on.
constexpr uint64_t kWindowBytes = 1u << 20;

}  // namespace

void ForEachDirBlock(const CXfsVolume& volume, const VolumeView& view, const std::vector<XfsExtent>& extents,
                     const DirBlockVisitor& visit) {
  const XfsSuperblock& sb = volume.superblock;
  const uint64_t blockLog = std::countr_zero(sb.blockSize);
  const uint64_t fsbPerDirBlock = uint64_t{1} << sb.dirblklog;
  const uint64_t dirBlockSize = sb.DirBlockSize();
  // The data space is the first 32 GiB of the directory; leaf and free blocks lie above.
  const uint64_t dataSpaceEnd = (uint64_t{1} << 35) >> blockLog;
  const uint64_t window = std::max<uint64_t>(1, kWindowBytes / dirBlockSize);
  std::vector<std::byte> buffer;
  uint64_t next = 0;  // first directory block not yet visited
  for (const XfsExtent& e : extents) {
    if (e.logicalBlock >= dataSpaceEnd) break;
    uint64_t offset = 0, length = 0;
    // A skipped extent leaves next alone, so a directory block it shares with a later extent is
    // still visited through that one.
    if (e.unwritten || !ExtentByteRange(volume, e, offset, length)) continue;
    const uint64_t end = std::min(e.logicalBlock + e.blockCount, dataSpaceEnd);
    // With four blocks per directory block, extents over blocks 0-5 and 6-9 give directory blocks
    // 0-1 and then only 2: the second starts at max(2, 6 / 4). Directory block 1, which both
    // share, is visited once.
    uint64_t first = std::max(next, e.logicalBlock / fsbPerDirBlock);
    const uint64_t last = (end + fsbPerDirBlock - 1) / fsbPerDirBlock;  // exclusive
    while (first < last) {
      const uint64_t count = std::min(window, last - first);
      buffer.resize(count * dirBlockSize);
      // The whole map is passed, not just e, because one directory block may be pieced together
      // from several extents.
      ReadLogicalBlocks(volume, view, extents, first * fsbPerDirBlock, buffer);
      for (uint64_t i = 0; i < count; ++i) {
        if (!visit(first + i, ByteView(buffer.data() + i * dirBlockSize, dirBlockSize))) return;
      }
      first += count;
    }
    next = std::max(next, last);
  }
}

bool ReadDirectoryEntries(const CXfsVolume& volume, const VolumeView& view, const XfsInode& inode, uint64_t inodeNumber,
                          std::vector<XfsDirEntry>& out, Progress& progress) {
  out.clear();
  const XfsSuperblock& sb = volume.superblock;
  if (inode.format == xfs_format::kLocal) {
    XfsShortformDir dir;
    if (!ParseShortformDir(inode.dataFork, sb.HasFtype(), dir)) {
      volume.messages().Show(MessageKind::kError, "error",
                             MessageText::Format("短格式目录 inode %1 的项数超出其数据区！", inodeNumber));
      return false;
    }
    out = std::move(dir.entries);
    return true;
  }
  // A data fork that cannot be read (a refused btree root is reported) leaves the folder
  // in the tree, empty.
  std::vector<XfsExtent> extents;
  if (!ReadExtentMap(volume, view, inode, inodeNumber, extents)) return true;
  ForEachDirBlock(volume, view, extents, [&](uint64_t, ByteView block) {
    // Stopping ends the walk, but the function still returns true with the entries gathered so
    // far.
    if (progress.StopRequested()) return false;
    XfsDirBlock parsed;
    if (!ParseDirBlock(block, sb, parsed)) return true;
    if (parsed.hasDotEntries && parsed.dotInode != inodeNumber) {
      volume.messages().Show(MessageKind::kError, "error", "inumber 与 Inode_number不等！");
      return true;
    }
    const bool sound = DirBlockCrcSound(block, sb);
    if (!sound) volume.messages().Show(MessageKind::kError, "error", xfs_crc_message::kDirBlock);
    for (XfsDirEntry& e : parsed.entries) {
      e.damagedBlock = !sound;
      out.push_back(std::move(e));
    }
    return true;
  });
  return true;
}

}  // namespace vellumar
