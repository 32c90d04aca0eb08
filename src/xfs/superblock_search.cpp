// The secondary-superblock search and the choice of a root inode for a copy.
#include <algorithm>

#include "xfs/directory.h"
#include "xfs/extent_map.h"
#include "xfs/inode.h"
#include "xfs/xfs_format.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kSweepBytes = 4u << 20;
// How far into allocation group 0 the root is looked for when no copy names it.
constexpr uint64_t kRootSearchBytes = 64u << 20;

std::optional<XfsSuperblock> UsableCopy(ByteView sector) {
  auto sb = LoadSuperblock(sector);
  if (!sb || !GeometryUsable(*sb)) return std::nullopt;
  return sb;
}

// A copy lies at the start of a group other than 0: a whole number of groups from the start.
bool AtGroupStart(const XfsSuperblock& sb, uint64_t position) {
  const uint64_t groupBytes = uint64_t{sb.agblocks} * sb.blockSize;
  return position != 0 && position % groupBytes == 0 && position / groupBytes < sb.agcount;
}

}  // namespace

// True when a directory inode names itself as its parent: short-form by its header, one with
// an extent list by the "." and ".." entries of its first directory block (one read per
// candidate, so that a volume full of directory inodes stays quick). Only the root does.
static bool IsOwnParent(CXfsVolume& volume, const VolumeView& view, const XfsInode& inode, uint64_t number) {
  const XfsSuperblock& sb = volume.superblock;
  if (inode.format == xfs_format::kLocal) {
    XfsShortformDir dir;
    return ParseShortformDir(inode.dataFork, sb.HasFtype(), dir) && dir.parent == number;
  }
  std::vector<XfsExtent> extents;
  if (inode.format != xfs_format::kExtents || !ReadExtentMap(volume, view, inode, number, extents)) return false;
  std::vector<std::byte> block(sb.DirBlockSize());
  ReadLogicalBlocks(volume, view, extents, 0, block);
  XfsDirBlock parsed;
  return ParseDirBlock(ByteView(block), sb, parsed) && parsed.hasDotEntries && parsed.dotInode == number &&
         parsed.dotDotInode == number;
}

// The root a copy names is trusted when it is a directory inode; otherwise the root is the
// directory inode of group 0 that is its own parent; 128 is the last fallback.
static uint64_t ChooseRoot(CXfsVolume& volume, const VolumeView& view, uint64_t named) {
  std::vector<std::byte> bytes;
  if (volume.ReadInodeBytes(view, named, bytes)) {
    const auto inode = DecodeInode(ByteView(bytes), volume.superblock);
    if (inode && inode->Type() == xfs_mode::kDirectory) return named;
  }
  const XfsSuperblock& sb = volume.superblock;
  const uint64_t groupBytes = uint64_t{sb.agblocks} * sb.blockSize;
  const uint64_t limit = std::min({groupBytes, kRootSearchBytes, view.Size()});
  std::vector<std::byte> chunk(std::max<uint64_t>(1, std::min<uint64_t>(limit, kSweepBytes)));
  for (uint64_t start = sb.blockSize; start < limit; start += chunk.size()) {
    const uint64_t length = std::min<uint64_t>(chunk.size(), limit - start);
    std::fill(chunk.begin(), chunk.end(), std::byte{0});
    view.Read(start, std::span(chunk).first(length));
    for (uint64_t p = 0; p + sb.inodeSize <= length; p += sb.inodeSize) {
      const ByteView b(chunk.data() + p, sb.inodeSize);
      if (!b.Matches(0, xfs_magic::kInode)) continue;
      const auto inode = DecodeInode(b, sb);
      if (!inode || inode->Type() != xfs_mode::kDirectory) continue;
      const uint64_t position = start + p;
      const uint64_t number = (position / sb.blockSize) << sb.inopblog | (position % sb.blockSize) / sb.inodeSize;
      if (IsOwnParent(volume, view, *inode, number)) return number;
    }
  }
  return 128;
}

bool CXfsVolume::SearchSuperblock(const VolumeView& view, Progress& progress) {
  std::vector<std::byte> sector(kSector);
  std::optional<XfsSuperblock> found;
  // Seven probes at one eighth … seven eighths of the volume, rounded down to 4096 bytes:
  // the copies of a volume made with eight groups.
  const uint64_t step = (view.Size() / kSector) >> 6;
  for (uint64_t i = 1; i <= 7 && !found; ++i) {
    view.Read(i * step * 4096, sector);
    found = UsableCopy(ByteView(sector));
  }
  // Otherwise sweep the volume for a sector-aligned copy at the start of a group.
  if (!found) {
    std::vector<std::byte> chunk(std::min<uint64_t>(kSweepBytes, view.Size()));
    progress.BeginRange(view.Size() / kSweepBytes + 1, 0);
    for (uint64_t start = 0; start < view.Size() && !found; start += kSweepBytes) {
      if (progress.StopRequested()) return false;
      progress.SetPosition(start / kSweepBytes);
      const uint64_t length = std::min<uint64_t>(kSweepBytes, view.Size() - start);
      std::fill(chunk.begin(), chunk.end(), std::byte{0});
      view.Read(start, std::span(chunk).first(length));
      for (uint64_t p = 0; p + kSector <= length; p += kSector) {
        const ByteView b(chunk.data() + p, kSector);
        if (!b.Matches(0, xfs_magic::kSuperblock)) continue;
        auto sb = UsableCopy(b);
        if (sb && AtGroupStart(*sb, start + p)) {
          found = sb;
          break;
        }
      }
    }
  }
  if (!found) return false;
  superblock = *found;
  superblock.rootInode = ChooseRoot(*this, view, found->rootInode);
  return true;
}

}  // namespace vellumar
