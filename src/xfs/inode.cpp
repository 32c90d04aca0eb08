#include "xfs/inode.h"

#include <algorithm>

namespace vellumar {

std::optional<XfsInode> DecodeInode(ByteView b, const XfsSuperblock& sb) {
  if (!b.Matches(0, xfs_magic::kInode)) return std::nullopt;
  XfsInode in;
  in.mode = b.U16Be(2);
  in.version = b.U8(4);
  in.format = b.U8(5);
  in.linkCount = in.version == 1 ? b.U16Be(6) : b.U32Be(16);
  in.accessTime = b.U64Be(32);
  in.modifyTime = b.U64Be(40);
  in.changeTime = b.U64Be(48);
  in.size = b.U64Be(56);
  in.blocks = b.U64Be(64);
  in.dataExtents = b.U32Be(76);
  in.forkOffset = b.U8(82);
  in.attrFormat = b.U8(83);
  in.attrExtents = b.U16Be(80);
  in.flags = b.U16Be(90);
  const bool v3 = in.version >= 3;
  if (v3) {
    in.flags2 = b.U64Be(120);
    in.ownNumber = b.U64Be(152);
    // The inode's flags count only where the volume has the feature (a flag without it is
    // damage, and the bytes it points at mean something else).
    in.bigTime = sb.HasBigTime() && (in.flags2 & xfs_inode_flag::kBigTime) != 0;
    if (sb.HasLargeExtentCounts() && (in.flags2 & xfs_inode_flag::kNrext64) != 0) {
      in.dataExtents = b.U64Be(24);
      in.attrExtents = b.U32Be(76);
    }
  }
  // Literal area after the core; the attribute fork, when present, starts di_forkoff × 8
  // bytes into it and ends the data fork there.
  const std::size_t core = v3 ? xfs_header::kInodeCoreV3 : xfs_header::kInodeCoreV2;
  const std::size_t inodeBytes = std::min<std::size_t>(b.size(), sb.inodeSize ? sb.inodeSize : b.size());
  std::size_t forkSize = inodeBytes > core ? inodeBytes - core : 0;
  if (in.forkOffset != 0) forkSize = std::min<std::size_t>(forkSize, std::size_t{in.forkOffset} * 8);
  in.dataFork = b.Sub(core, forkSize);
  if (in.forkOffset != 0 && core + forkSize < inodeBytes) in.attrFork = b.Sub(core + forkSize, inodeBytes - core - forkSize);
  return in;
}

int64_t XfsTimeSeconds(uint64_t raw, bool bigTime) {
  if (bigTime) return static_cast<int64_t>(raw / 1000000000ULL) - (int64_t{1} << 31);
  return static_cast<int32_t>(static_cast<uint32_t>(raw >> 32));
}

}  // namespace vellumar
