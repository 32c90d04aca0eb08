// The checksums of v5 metadata the open and the reads follow: where each structure keeps its
// CRC-32C and over how many bytes. Every check is true on v4 volumes, which have none. A
// structure whose checksum fails is damaged: the engine reports it (one message per kind,
// counted) and calls nothing whole that rests on it.
#pragma once

#include <cstddef>

#include "core/byte_view.h"
#include "xfs/superblock.h"

namespace vellumar {

namespace xfs_crc_offset {
inline constexpr std::size_t kSuperblock = 224;  // over sb_sectsize bytes
inline constexpr std::size_t kInode = 100;       // v3 di_crc, over the inode
inline constexpr std::size_t kDirBlock = 4;      // "XDB3"/"XDD3", over the directory block
inline constexpr std::size_t kBmbt = 64;         // "BMA3", over the block
inline constexpr std::size_t kSymlink = 12;      // "XSLM", over the extent it heads
}  // namespace xfs_crc_offset

// The texts of the reports.
namespace xfs_crc_message {
inline constexpr const char* kSuperblock = "超级块校验和错误，搜索超级块。";
inline constexpr const char* kInode = "inode 校验和错误，其文件按损坏列出！";
inline constexpr const char* kDirBlock = "目录块校验和错误，其中的文件按损坏列出！";
inline constexpr const char* kBmbt = "extent 树块校验和错误，其映射的数据按无法读取列出！";
}  // namespace xfs_crc_message

// sector: at least sb.sectorSize bytes from the superblock's start.
bool SuperblockCrcSound(ByteView sector, const XfsSuperblock& sb);
// An inode (inodeSize bytes): on v5 volumes every inode is v3 and carries one.
bool InodeCrcSound(ByteView inode, const XfsSuperblock& sb);
// A whole directory block ("XDB3"/"XDD3").
bool DirBlockCrcSound(ByteView block, const XfsSuperblock& sb);
// A block-map btree block ("BMA3"), one file-system block.
bool BmbtCrcSound(ByteView block, const XfsSuperblock& sb);
// The bytes of a remote symlink extent, from its "XSLM" header on.
bool SymlinkCrcSound(ByteView block, const XfsSuperblock& sb);

}  // namespace vellumar
