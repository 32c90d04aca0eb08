// NTFS on-disk constants: boot sector, file records, attributes, runs and compression. All
// integers on disk are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellumar::ntfs {

// Boot sector.
inline constexpr std::size_t kBootOemId = 0x03;              // "NTFS    "
inline constexpr std::size_t kBootBytesPerSector = 0x0B;     // u16
inline constexpr std::size_t kBootSectorsPerCluster = 0x0D;  // u8; above 128: 2^(256 - v)
inline constexpr std::size_t kBootTotalSectors = 0x28;       // u64
inline constexpr std::size_t kBootMftCluster = 0x30;         // u64
inline constexpr std::size_t kBootMftMirrorCluster = 0x38;   // u64
inline constexpr std::size_t kBootClustersPerRecord = 0x40;  // s8; negative: 2^(-v) bytes

// Fix-ups always protect 512-byte strides, whatever the sector size.
inline constexpr std::size_t kFixupStride = 512;

// File record header.
inline constexpr std::size_t kRecordUsaOffset = 4;        // u16
inline constexpr std::size_t kRecordUsaCount = 6;         // u16: 1 + record bytes / 512
inline constexpr std::size_t kRecordSequence = 16;        // u16
inline constexpr std::size_t kRecordFirstAttribute = 20;  // u16
inline constexpr std::size_t kRecordFlags = 22;           // u16
inline constexpr std::size_t kRecordBaseReference = 32;   // u64
inline constexpr std::size_t kRecordNumber = 44;          // u32 (NTFS 3.1 records, USA at 0x30)
inline constexpr uint16_t kUsaOffsetOld = 0x2A;           // records without the number field
inline constexpr uint16_t kUsaOffsetCurrent = 0x30;

inline constexpr uint16_t kRecordInUse = 0x0001;
inline constexpr uint16_t kRecordDirectory = 0x0002;

// The smallest and largest file records read.
inline constexpr std::size_t kMinRecordBytes = 1024;
inline constexpr std::size_t kMaxRecordBytes = 4096;

// Fixed record numbers.
inline constexpr uint32_t kMftRecord = 0;
inline constexpr uint32_t kRootRecord = 5;
// Records below this number belong to the file system itself.
inline constexpr uint32_t kFirstUserRecord = 27;

// Attribute header.
inline constexpr std::size_t kAttrType = 0;              // u32
inline constexpr std::size_t kAttrLength = 4;            // u32
inline constexpr std::size_t kAttrNonResident = 8;       // u8
inline constexpr std::size_t kAttrNameLength = 9;        // u8, UTF-16 units
inline constexpr std::size_t kAttrNameOffset = 10;       // u16
inline constexpr std::size_t kAttrFlags = 12;            // u16
inline constexpr std::size_t kAttrValueLength = 16;      // u32, resident
inline constexpr std::size_t kAttrValueOffset = 20;      // u16, resident
inline constexpr std::size_t kAttrLowestVcn = 16;        // u64, non-resident
inline constexpr std::size_t kAttrRunListOffset = 32;    // u16, non-resident
inline constexpr std::size_t kAttrCompressionUnit = 34;  // u8, log2 clusters
inline constexpr std::size_t kAttrAllocatedSize = 40;    // u64
inline constexpr std::size_t kAttrDataSize = 48;         // u64
inline constexpr std::size_t kAttrInitializedSize = 56;  // u64
inline constexpr std::size_t kResidentHeaderBytes = 24;
inline constexpr std::size_t kNonResidentHeaderBytes = 64;

inline constexpr uint32_t kAttrEnd = 0xFFFFFFFF;
inline constexpr uint32_t kAttrStandardInformation = 0x10;
inline constexpr uint32_t kAttrAttributeList = 0x20;
inline constexpr uint32_t kAttrFileName = 0x30;
inline constexpr uint32_t kAttrData = 0x80;
inline constexpr uint32_t kAttrIndexRoot = 0x90;
inline constexpr uint32_t kAttrIndexAllocation = 0xA0;

inline constexpr uint16_t kAttrFlagCompressed = 0x0001;
inline constexpr uint16_t kAttrFlagEncrypted = 0x4000;

// $ATTRIBUTE_LIST entry.
inline constexpr std::size_t kListEntryType = 0;        // u32
inline constexpr std::size_t kListEntryLength = 4;      // u16
inline constexpr std::size_t kListEntryNameLength = 6;  // u8
inline constexpr std::size_t kListEntryReference = 16;  // u64
inline constexpr std::size_t kListEntryMinBytes = 26;

// $FILE_NAME value.
inline constexpr std::size_t kNameParent = 0;          // u64 reference
inline constexpr std::size_t kNameTimes = 8;           // 4 × u64
inline constexpr std::size_t kNameAllocatedSize = 40;  // u64
inline constexpr std::size_t kNameRealSize = 48;       // u64
inline constexpr std::size_t kNameAttributes = 56;     // u32
inline constexpr std::size_t kNameReparse = 60;        // u32
inline constexpr std::size_t kNameLength = 64;         // u8, UTF-16 units
inline constexpr std::size_t kNameSpace = 65;          // u8
inline constexpr std::size_t kNameText = 66;
inline constexpr uint8_t kNameSpacePosix = 0;
inline constexpr uint8_t kNameSpaceWin32 = 1;
inline constexpr uint8_t kNameSpaceDos = 2;

// $STANDARD_INFORMATION value: creation, modification, record change, access.
inline constexpr std::size_t kStandardTimesBytes = 32;

// An MFT reference: record number in the low 48 bits, sequence number in the high 16.
inline constexpr uint64_t ReferenceRecord(uint64_t reference) { return reference & 0xFFFFFFFFFFFFull; }
inline constexpr uint16_t ReferenceSequence(uint64_t reference) { return static_cast<uint16_t>(reference >> 48); }

// Compression: units of 2^4 clusters unless the attribute says otherwise, chunks of 4 KiB.
inline constexpr uint8_t kDefaultCompressionUnitLog2 = 4;
inline constexpr std::size_t kLznt1ChunkBytes = 4096;

// FILETIME: 100 ns units since 1601-01-01 UTC.
inline constexpr uint64_t kFiletimeTicksPerSecond = 10000000;
inline constexpr int64_t kFiletimeUnixEpochSeconds = 11644473600;

}  // namespace vellumar::ntfs
