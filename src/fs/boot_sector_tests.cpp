#include "fs/boot_sector_tests.h"

#include "fs/mac_roman.h"

namespace vellumar {

namespace {

bool HasBootSignature(ByteView s) { return s.U16Le(510) == 0xAA55; }

// ext s_log_block_size: the block size is 1024 << log. A log of 22 or more gives no 32-bit
// block size, so such a superblock is refused (and no shift ever reaches the word width).
constexpr uint32_t kMaxExtBlockLog = 21;

uint64_t ExtBlockCount(ByteView sb) {
  return (static_cast<uint64_t>(sb.U32Le(336)) << 32) | sb.U32Le(4);  // s_blocks_count_hi/lo
}

}  // namespace

bool CheckExfatBoot(ByteView s) {
  if (!HasBootSignature(s) || !s.Matches(3, "EXFAT")) return false;
  // MustBeZero: the BIOS parameter block of FAT lies here and is zero on exFAT.
  for (std::size_t i = 11; i < 64; ++i)
    if (s.U8(i) != 0) return false;
  return true;
}

bool CheckFat16Boot(ByteView s) {
  return HasBootSignature(s) && s.U16Le(17) == 512 && s.U16Le(11) == 512 && s.Matches(54, "FAT16");
}

bool CheckFat32Boot(ByteView s) {
  return HasBootSignature(s) && s.U8(16) == 2 && s.U16Le(11) == 512 && s.U16Le(50) == 6 && s.U32Le(17) == 0 &&
         s.U16Le(22) == 0 && s.Matches(82, "FAT32");
}

bool CheckNtfsBoot(ByteView s) {
  return HasBootSignature(s) && s.U16Le(11) == 512 && s.U8(16) == 0 && s.U16Le(17) == 0 && s.U16Le(22) == 0 &&
         s.U32Le(28) != 0 && s.Matches(3, "NTFS");
}

bool CheckExtSuperblock(ByteView sb) {
  if (sb.U16Le(56) != 0xEF53) return false;  // s_magic
  if (sb.U32Le(72) != 0) return false;       // s_creator_os: Linux
  if (sb.U16Le(88) < 128) return false;      // s_inode_size
  if (sb.U32Le(24) > kMaxExtBlockLog) return false;
  // Blocks and inodes per group, and the write time. The mount time (44) is not required:
  // mke2fs leaves it 0, and a volume that was never mounted is still a volume.
  const uint32_t blocksPerGroup = sb.U32Le(32);
  if (blocksPerGroup == 0 || sb.U32Le(40) == 0 || sb.U32Le(48) == 0) return false;
  const uint64_t blocks = ExtBlockCount(sb);
  const uint64_t freeBlocks = (static_cast<uint64_t>(sb.U32Le(344)) << 32) | sb.U32Le(12);
  // A volume of one group may have fewer blocks than a group holds (mke2fs keeps 8192 per
  // group on an 8 MiB volume of 1 KiB blocks), so the group size is bounded by what one
  // bitmap block can map, not by the block count.
  const uint64_t blockBitmapBits = (uint64_t{1024} << sb.U32Le(24)) * 8;
  return sb.U32Le(16) < sb.U32Le(0) && freeBlocks < blocks && sb.U32Le(20) < blocks &&
         blocksPerGroup <= blockBitmapBits;
}

std::string ExtFamilyName(ByteView sb) {
  const uint32_t compat = sb.U32Le(92);
  const uint32_t incompat = sb.U32Le(96);
  if ((compat & 0x04) == 0) return "EXT2";          // COMPAT_HAS_JOURNAL
  return (incompat & 0x40) != 0 ? "EXT4" : "EXT3";  // INCOMPAT_EXTENTS
}

uint64_t ExtVolumeSectors(ByteView sb, uint32_t sectorSize) {
  const uint32_t log = sb.U32Le(24);
  if (sectorSize == 0 || log > kMaxExtBlockLog) return 0;
  return (uint64_t{1024} << log) * ExtBlockCount(sb) / sectorSize;
}

std::string ExtLabel(ByteView sb) {
  std::string label = sb.Text(120, 16);
  label.resize(label.find('\0') == std::string::npos ? label.size() : label.find('\0'));
  return label;
}

uint32_t HfsSignatureKind(ByteView block) {
  if (block.Matches(0, "BD")) {
    if (block.U16Be(124) == 0) return 1;
    return block.Matches(124, "H+") ? 4 : 0;
  }
  if (block.Matches(0, "H+")) return 2;
  if (block.Matches(0, "HX")) return 3;
  return 0;
}

std::string HfsVolumeName(ByteView block) { return MacRomanToUtf8(block.Sub(37, block.U8(36))); }

}  // namespace vellumar
