#include "xfs/symlink.h"

#include <vector>

#include "xfs/extent_map.h"

namespace vellumar {

std::optional<std::string> ReadSymlinkTarget(const CXfsVolume& volume, const VolumeView& view,
                                             const XfsInode& inode, uint64_t inodeNumber) {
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
  const bool v5 = sb.HasCrc();
  // Remote header: magic, offset u32, bytes u32, crc, uuid, owner, blkno, lsn.
  const uint64_t header = v5 ? 56 : 0;
  const uint64_t perBlock = sb.blockSize - header;
  const uint64_t blocks = (inode.size + perBlock - 1) / perBlock;
  std::vector<std::byte> data(blocks * sb.blockSize);
  ReadLogicalBlocks(volume, view, extents, 0, data);
  std::string target;
  for (uint64_t i = 0; i < blocks; ++i) {
    const ByteView block(data.data() + i * sb.blockSize, sb.blockSize);
    uint64_t length = std::min(perBlock, inode.size - target.size());
    if (v5) {
      if (!block.Matches(0, "XSLM") || block.U64Be(32) != inodeNumber) return std::nullopt;
      length = std::min<uint64_t>(length, block.U32Be(8));
    }
    target += block.Text(header, length);
  }
  if (target.size() != inode.size) return std::nullopt;
  return target;
}

}  // namespace vellumar
