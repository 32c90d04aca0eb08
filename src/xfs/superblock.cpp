/*
 * Turns a raw superblock into a host-order copy and judges it in two stages. LoadSuperblock runs
 * CheckSuperblock on the raw bytes before it decodes a field. GeometryUsable then tests the
 * decoded copy, relying on what the first check established, and has to pass before GroupsWithin,
 * which divides by the group size.
 */
#include "xfs/superblock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vellumar {

double PowerOfTwo(int exponent) { return std::ldexp(1.0, exponent); }

bool CheckSuperblock(ByteView b) {
  if (!b.Matches(0, xfs_magic::kSuperblock)) return false;
  // The power is a double, so a log byte up to 255 needs no integer shift: 9 matches a size of
  // 512, while 16 or more matches no 16-bit field.
  if (b.U16Be(102) != PowerOfTwo(b.U8(121))) return false;
  if (b.U16Be(104) != PowerOfTwo(b.U8(122))) return false;
  if (b.U16Be(106) != PowerOfTwo(b.U8(123))) return false;
  // Directory blocks: up to 2^4 file-system blocks, and beyond that as far as the format's
  // 64 KiB allows (1 KiB blocks take 64, 512-byte blocks 128).
  const unsigned dirblklog = b.U8(192);
  const uint64_t blockSize = b.U32Be(4);
  return dirblklog <= 4 || (dirblklog <= 7 && blockSize != 0 && (blockSize << dirblklog) <= 65536);
}

bool GeometryUsable(const XfsSuperblock& sb) {
  const uint32_t bs = sb.blockSize;
  if (bs < 512 || bs > 65536 || (bs & (bs - 1)) != 0) return false;
  if (sb.inodeSize < 256 || sb.inodeSize > bs) return false;
  // For a copy from LoadSuperblock the shift stays in range: CheckSuperblock tied inopblog to a
  // 16-bit count, so it is at most 15.
  if (sb.inodesPerBlock != bs / sb.inodeSize || (1u << sb.inopblog) != sb.inodesPerBlock) return false;
  if (sb.agcount == 0 || sb.agblocks == 0 || sb.agblklog > 32) return false;
  // A log of 32 is left out because every 32-bit agblocks fits below 2^32.
  if (sb.agblklog < 32 && sb.agblocks > (uint64_t{1} << sb.agblklog)) return false;
  return sb.DirBlockSize() != 0 && sb.DirBlockSize() <= (1u << 20);
}

uint32_t GroupsWithin(const XfsSuperblock& sb, uint64_t volumeBytes) {
  const uint64_t groupBytes = uint64_t{sb.agblocks} * sb.blockSize;
  // A partial last group counts too: with 1 GiB groups, 2.5 GiB gives 2 + 1 = 3, unless agcount is
  // smaller. The minimum also keeps the result within 32 bits.
  return static_cast<uint32_t>(
      std::min<uint64_t>(sb.agcount, volumeBytes / groupBytes + (volumeBytes % groupBytes != 0)));
}

std::optional<XfsSuperblock> LoadSuperblock(ByteView b) {
  if (!CheckSuperblock(b)) return std::nullopt;
  XfsSuperblock sb;
  auto raw = [&](std::size_t off, auto& arr) {
    for (std::size_t i = 0; i < arr.size(); ++i) arr[i] = b.U8(off + i);
  };
  raw(0, sb.magic);
  sb.blockSize = b.U32Be(4);
  sb.dataBlocks = b.U64Be(8);
  sb.rtBlocks = b.U64Be(16);
  sb.rtExtents = b.U64Be(24);
  raw(32, sb.uuid);
  sb.logStart = b.U64Be(48);
  sb.rootInode = b.U64Be(56);
  sb.rtBitmapInode = b.U64Be(64);
  sb.rtSummaryInode = b.U64Be(72);
  sb.rtExtentSize = b.U32Be(80);
  sb.agblocks = b.U32Be(84);
  sb.agcount = b.U32Be(88);
  sb.rtBitmapBlocks = b.U32Be(92);
  sb.logBlocks = b.U32Be(96);
  sb.versionNum = b.U16Be(100);
  sb.sectorSize = b.U16Be(102);
  sb.inodeSize = b.U16Be(104);
  sb.inodesPerBlock = b.U16Be(106);
  raw(108, sb.fsName);
  sb.blockLog = b.U8(120);
  sb.sectorLog = b.U8(121);
  sb.inodeLog = b.U8(122);
  sb.inopblog = b.U8(123);
  sb.agblklog = b.U8(124);
  sb.rtExtentsLog = b.U8(125);
  sb.inProgress = b.U8(126);
  sb.imaxPct = b.U8(127);
  sb.icount = b.U64Be(128);
  sb.ifree = b.U64Be(136);
  sb.freeDataBlocks = b.U64Be(144);
  sb.freeRtExtents = b.U64Be(152);
  sb.userQuotaInode = b.U64Be(160);
  sb.groupQuotaInode = b.U64Be(168);
  sb.quotaFlags = b.U16Be(176);
  sb.flags = b.U8(178);
  sb.sharedVersion = b.U8(179);
  sb.inodeAlignment = b.U32Be(180);
  sb.stripeUnit = b.U32Be(184);
  sb.stripeWidth = b.U32Be(188);
  sb.dirblklog = b.U8(192);
  sb.logSectorLog = b.U8(193);
  sb.logSectorSize = b.U16Be(194);
  sb.logStripeUnit = b.U32Be(196);
  sb.features2 = b.U32Be(200) | b.U32Be(204);
  // HasCrc reads versionNum, so this has to follow its assignment; in other versions these fields
  // stay zero.
  if (sb.HasCrc()) {
    sb.featuresCompat = b.U32Be(208);
    sb.featuresRoCompat = b.U32Be(212);
    sb.featuresIncompat = b.U32Be(216);
    sb.featuresLogIncompat = b.U32Be(220);
    sb.crc = b.U32Le(224);
    raw(248, sb.metaUuid);
  }
  return sb;
}

}  // namespace vellumar
