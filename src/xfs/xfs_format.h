// XFS on-disk constants: block magics, superblock feature bits, inode formats, mode and flag
// bits, and the header sizes of the blocks the engine reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellumar {

// Magic texts at offset 0 of each structure.
namespace xfs_magic {
inline constexpr const char* kSuperblock = "XFSB";
inline constexpr const char* kInode = "IN";
inline constexpr const char* kDirBlockV4 = "XD2B";  // single-block directory
inline constexpr const char* kDirBlockV5 = "XDB3";
inline constexpr const char* kDirDataV4 = "XD2D";  // data block of a leaf or node directory
inline constexpr const char* kDirDataV5 = "XDD3";
inline constexpr const char* kBmbtV4 = "BMAP";  // block-map btree block
inline constexpr const char* kBmbtV5 = "BMA3";
inline constexpr const char* kSymlinkV5 = "XSLM";  // remote symlink block header
inline constexpr const char* kAgf = "XAGF";        // allocation-group free-space header
}  // namespace xfs_magic

// Superblock feature bits.
namespace xfs_feature {
inline constexpr uint32_t kVersionMask = 0x000F;    // sb_versionnum
inline constexpr uint32_t kFeatures2Ftype = 0x200;  // sb_features2 (v4)
inline constexpr uint32_t kIncompatFtype = 0x01;    // sb_features_incompat (v5)
inline constexpr uint32_t kIncompatMetaUuid = 0x04;
inline constexpr uint32_t kIncompatBigTime = 0x08;
inline constexpr uint32_t kIncompatNrext64 = 0x20;
}  // namespace xfs_feature

// The inode number fields hold this where they name no inode (NULLFSINO).
inline constexpr uint64_t kNullInode = 0xFFFFFFFFFFFFFFFFull;

// di_format values.
namespace xfs_format {
inline constexpr uint8_t kDevice = 0;
inline constexpr uint8_t kLocal = 1;
inline constexpr uint8_t kExtents = 2;
inline constexpr uint8_t kBtree = 3;
}  // namespace xfs_format

// di_mode file types (di_mode & kTypeMask).
namespace xfs_mode {
inline constexpr uint16_t kTypeMask = 0xF000;
inline constexpr uint16_t kDirectory = 0x4000;
inline constexpr uint16_t kRegular = 0x8000;
inline constexpr uint16_t kSymlink = 0xA000;
}  // namespace xfs_mode

// di_flags and di_flags2 bits.
namespace xfs_inode_flag {
inline constexpr uint16_t kRealtime = 0x1;  // di_flags: data on the realtime device
inline constexpr uint64_t kBigTime = 0x8;   // di_flags2
inline constexpr uint64_t kNrext64 = 0x10;  // di_flags2: 64-bit extent counters
}  // namespace xfs_inode_flag

// Header sizes.
namespace xfs_header {
inline constexpr std::size_t kInodeCoreV2 = 100;  // v1/v2 inode core (v4 volumes)
inline constexpr std::size_t kInodeCoreV3 = 176;  // v3 inode core (v5 volumes)
inline constexpr std::size_t kDirDataV4 = 16;     // directory data block header
inline constexpr std::size_t kDirDataV5 = 64;
inline constexpr std::size_t kBmbtV4 = 24;  // long-form bmbt block header
inline constexpr std::size_t kBmbtV5 = 72;
inline constexpr std::size_t kSymlinkV5 = 56;     // remote symlink block header
inline constexpr std::size_t kExtentRecord = 16;  // packed extent record
}  // namespace xfs_header

}  // namespace vellumar
