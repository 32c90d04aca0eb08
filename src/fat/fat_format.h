// On-disk facts of FAT16 and FAT32 volumes: boot-sector offsets, directory entries, long-name
// entries, FAT entry values, the geometry search's chunks and the fixed folders' names.
// Little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vellumar::fat {

// Boot sector (BPB) field offsets.
namespace boot {
inline constexpr std::size_t kBytesPerSector = 11;     // u16
inline constexpr std::size_t kSectorsPerCluster = 13;  // u8
inline constexpr std::size_t kReservedSectors = 14;    // u16
inline constexpr std::size_t kFatCount = 16;           // u8
inline constexpr std::size_t kRootEntryCount = 17;     // u16 (FAT32: 0)
inline constexpr std::size_t kFatSectors16 = 22;       // u16 (FAT32: 0)
inline constexpr std::size_t kFatSectors32 = 36;       // u32
inline constexpr std::size_t kRootCluster = 44;        // u32
inline constexpr std::size_t kBackupBootSector = 50;   // u16
inline constexpr std::size_t kFat16TypeText = 54;      // "FAT16"
inline constexpr std::size_t kFat32TypeText = 82;      // "FAT32"
inline constexpr std::size_t kSignature = 510;         // 0x55 0xAA
inline constexpr uint32_t kBackupBootSectorNumber = 6;
inline constexpr uint32_t kRootEntries16 = 512;
}  // namespace boot

// Short directory entry (32 bytes).
namespace entry {
inline constexpr std::size_t kSize = 32;
inline constexpr std::size_t kName = 0;       // 8 bytes, space-padded
inline constexpr std::size_t kExtension = 8;  // 3 bytes
inline constexpr std::size_t kAttributes = 11;
inline constexpr std::size_t kCaseFlags = 12;  // 0x08 lower-case name, 0x10 lower-case extension
inline constexpr std::size_t kCreationTime = 14;
inline constexpr std::size_t kCreationDate = 16;
inline constexpr std::size_t kAccessDate = 18;
inline constexpr std::size_t kClusterHigh = 20;
inline constexpr std::size_t kModificationTime = 22;
inline constexpr std::size_t kModificationDate = 24;
inline constexpr std::size_t kClusterLow = 26;
inline constexpr std::size_t kSize32 = 28;
inline constexpr uint8_t kDeletedMark = 0xE5;
inline constexpr uint8_t kEscapedE5 = 0x05;  // a live name whose first byte really is 0xE5
inline constexpr uint8_t kLowerCaseName = 0x08;
inline constexpr uint8_t kLowerCaseExtension = 0x10;
inline constexpr uint8_t kFolderBit = 0x10;
}  // namespace entry

// Long-name entry (attributes 0x0F).
namespace long_entry {
inline constexpr uint8_t kAttributes = 0x0F;
inline constexpr std::size_t kSequence = 0;  // 0x40: the entry that comes first on disk
inline constexpr std::size_t kChars1 = 1;    // 5 UTF-16 units
inline constexpr std::size_t kChecksum = 13;
inline constexpr std::size_t kChars2 = 14;  // 6 units
inline constexpr std::size_t kChars3 = 28;  // 2 units
inline constexpr uint8_t kFirstOnDisk = 0x40;
inline constexpr uint8_t kCountMask = 0x3F;
inline constexpr uint8_t kMaxEntries = 20;  // 255 characters
}  // namespace long_entry

// FAT entry values.
inline constexpr uint32_t kFat32EntryMask = 0x0FFFFFFF;
inline constexpr uint32_t kFat32End = 0x0FFFFFFF;
inline constexpr uint32_t kFat16End = 0xFFFF;
inline constexpr uint32_t kFirstDataCluster = 2;
// First words of a FAT: media byte 0xF8 and entry 1 (FAT16: with its clean-shutdown bit).
inline constexpr uint32_t kFat16Start = 0xFFFFFFF8;
inline constexpr uint32_t kFat32Start0 = 0x0FFFFFF8;

// Chunks the geometry search reads, in sectors.
inline constexpr uint32_t kReservedSearch16 = 36;
inline constexpr uint32_t kFatLengthSearch16 = 4096;
inline constexpr uint32_t kReservedChunk32 = 38;
inline constexpr uint32_t kReservedChunks32 = 100;
inline constexpr uint32_t kFatLengthChunk32 = 2050;
inline constexpr uint32_t kFatLengthChunks32 = 5;
inline constexpr uint32_t kClusterSearchChunk = 4096;
inline constexpr uint32_t kClusterSearchChunks = 1024;

// Clusters the whole-volume scans read per request.
inline constexpr uint32_t kScanBatchClusters = 384;

// The fixed folders.
inline constexpr std::string_view kRootFolderName = "根目录";
inline constexpr std::string_view kOrphanFolderName = "零散目录";
inline constexpr std::string_view kExtraFolderName = "扩展目录";

}  // namespace vellumar::fat
