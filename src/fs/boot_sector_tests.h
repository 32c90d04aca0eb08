// Recognition tests for boot sectors and superblocks: FAT16, FAT32, exFAT, NTFS, the ext
// family and the HFS signatures. Each works on a buffer already read; fields outside the
// buffer read as 0, so a short buffer fails the tests rather than being overrun.
#pragma once

#include <cstdint>
#include <string>

#include "core/byte_view.h"

namespace vellumar {

// Boot-sector tests: the buffer starts at the volume's first sector. Each requires 0xAA55
// at byte 510.
bool CheckExfatBoot(ByteView sector);
bool CheckFat16Boot(ByteView sector);
bool CheckFat32Boot(ByteView sector);
bool CheckNtfsBoot(ByteView sector);

// The ext2/3/4 superblock test; the buffer starts at the superblock (byte 1024 of the volume).
bool CheckExtSuperblock(ByteView superblock);
// "EXT2" without a journal, "EXT4" with extents, else "EXT3".
std::string ExtFamilyName(ByteView superblock);
// Volume length in units of sectorSize: block size × block count, 64-bit. 0 for sectorSize 0.
uint64_t ExtVolumeSectors(ByteView superblock, uint32_t sectorSize);
// s_volume_name: 16 bytes at 120, ended by the first NUL.
std::string ExtLabel(ByteView superblock);

// HFS kind of the block at byte 1024 of a volume: 1 HFS, 2 HFS+, 3 HFSX, 4 HFS+ wrapped in
// HFS, 0 none.
uint32_t HfsSignatureKind(ByteView block);
// The HFS master directory block's volume name (drVN: length byte at 36, Mac Roman text).
std::string HfsVolumeName(ByteView block);

}  // namespace vellumar
