#include "xfs/symlink.h"

#include <algorithm>
#include <vector>

#include "xfs/extent_map.h"
#include "xfs/metadata_crc.h"
#include "xfs/xfs_format.h"

namespace vellumar {

namespace {

// The checksum of a remote header covers what the driver wrote as one buffer: the header's
// block and the rest of its extent.
bool HeadedRunSound(const CXfsVolume& volume, const VolumeView& view, const std::vector<XfsExtent>& extents,
                    uint64_t block) {
  const auto extent = std::find_if(extents.begin(), extents.end(), [&](const XfsExtent& e) {
    return e.logicalBlock <= block && block - e.logicalBlock < e.blockCount;
  });
  if (extent == extents.end()) return false;
  const uint64_t blocks = extent->logicalBlock + extent->blockCount - block;
  const uint64_t blockSize = volume.superblock.blockSize;
  if (blocks > (2 * kMaxSymlinkTarget) / blockSize + 1) return false;
  std::vector<std::byte> run(blocks * blockSize);
  ReadLogicalBlocks(volume, view, extents, block, run);
  return SymlinkCrcSound(ByteView(run), volume.superblock);
}

}  // namespace

std::optional<std::string> ReadSymlinkTarget(const CXfsVolume& volume, const VolumeView& view, const XfsInode& inode,
                                             uint64_t inodeNumber) {
  if (inode.Type() != xfs_mode::kSymlink || inode.size == 0 || inode.size > kMaxSymlinkTarget) return std::nullopt;
  if (inode.format == xfs_format::kLocal) {
    if (inode.size > inode.dataFork.size()) return std::nullopt;
    return inode.dataFork.Text(0, inode.size);
  }
  std::vector<XfsExtent> extents;
  if (inode.format != xfs_format::kExtents || !ReadExtentMap(volume, view, inode, inodeNumber, extents)) {
    return std::nullopt;
  }
  const XfsSuperblock& sb = volume.superblock;
  // v5 blocks carry a remote header: magic, offset u32, bytes u32, crc, uuid, owner, blkno,
  // lsn. mkfs.xfs protofiles (6.1) write v5 targets without it; such blocks are taken raw.
  const bool v5 = sb.HasCrc();
  std::vector<std::byte> data;
  std::string target;
  for (uint64_t block = 0; target.size() < inode.size && block * sb.blockSize < 2 * kMaxSymlinkTarget + sb.blockSize;
       ++block) {
    data.assign(sb.blockSize, std::byte{0});
    ReadLogicalBlocks(volume, view, extents, block, data);
    const ByteView b(data);
    const bool headed = v5 && b.Matches(0, xfs_magic::kSymlinkV5);
    if (headed && (b.U64Be(32) != inodeNumber || !HeadedRunSound(volume, view, extents, block))) return std::nullopt;
    const uint64_t header = headed ? xfs_header::kSymlinkV5 : 0;
    uint64_t length = std::min<uint64_t>(sb.blockSize - header, inode.size - target.size());
    if (headed) length = std::min<uint64_t>(length, b.U32Be(8));
    target += b.Text(header, length);
  }
  if (target.size() != inode.size) return std::nullopt;
  return target;
}

}  // namespace vellumar
