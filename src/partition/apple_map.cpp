/*
 * Turns HFS volumes, listed in an Apple partition map or filling a whole disk, into partition
 * records. The map reader takes the block size from sector 0, walks the entries and looks inside
 * each HFS partition, because the signature there tells the variant more exactly than the map's
 * type. Kind 1 is HFS, 2 HFS+, 3 HFSX and 4 HFS+ wrapped in HFS.
 */
#include "partition/apple_map.h"

#include "fs/boot_sector_tests.h"
#include "fs/mac_roman.h"
#include "partition/mbr.h"

namespace vellumar {

namespace {

// Partition map entry fields.
constexpr std::size_t kMapEntries = 4;   // pmMapBlkCnt
constexpr std::size_t kFirstBlock = 8;   // pmPyPartStart
constexpr std::size_t kBlockCount = 12;  // pmPartBlkCnt
constexpr std::size_t kName = 16;        // pmPartName, 32 bytes
constexpr std::size_t kType = 48;        // pmParType, 32 bytes

bool IsHfsType(const std::string& type) { return type == "Apple_HFS" || type == "Apple_HFSX" || type == "Apple_HFS+"; }

PartitionInfo HfsRecord(const DiskInfo& disk) {
  PartitionInfo record;
  record.typeByte = type_byte::kHfs;
  record.diskPath = disk.devicePath;
  return record;
}

}  // namespace

// The volume header lies 1024 bytes into the partition whatever the block size: block 64 of 2048
// bytes is read at 132096.
HfsKindLabel ReadHfsKind(const BlockDevice& device, uint64_t firstBlock, uint32_t blockSize) {
  const auto raw = ReadBytes(device, firstBlock * blockSize + 1024, SECTOR_SIZE);
  const ByteView block(raw);
  if (block.Matches(0, "BD")) return {block.Matches(124, "H+") ? 4u : 1u, HfsVolumeName(block)};
  if (block.Matches(0, "H+")) return {2, "only hfs+"};
  if (block.Matches(0, "HX")) return {3, "HFSX"};
  return {};
}

int ReadApplePartitionMap(const BlockDevice& device, DiskInfo& disk, ByteView sector0) {
  const uint32_t blockSize = sector0.U16Be(2);
  // The block size becomes the disk's sector size, a divisor and a read unit elsewhere.
  if (blockSize == 0 || blockSize % SECTOR_SIZE != 0) return -1;
  disk.sectorSize = blockSize;
  // Widened before multiplying: 8388608 blocks of 512 bytes would wrap to 0 in 32 bits.
  disk.sizeBytes = uint64_t{sector0.U32Be(4)} * blockSize;

  const auto first = ReadBytes(device, blockSize, blockSize);
  const ByteView entry1(first);
  if (!entry1.Matches(0, "PM")) return -1;
  const uint32_t entries = entry1.U32Be(kMapEntries);
  disk.mapEntryCount = entries;

  // The walk starts where the first entry says the map lies, and entry positions count in map
  // blocks.
  const uint64_t mapStart = entry1.U32Be(kFirstBlock);
  int counter = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint64_t offset = (mapStart + i) * blockSize;
    // The map is contiguous: a block past the device or without the signature ends it.
    if (offset >= device.Size()) break;
    const auto raw = ReadBytes(device, offset, blockSize);
    const ByteView entry(raw);
    if (!entry.Matches(0, "PM")) break;
    const std::string name = MacRomanToUtf8(entry.Sub(kName, 32));
    const std::string type = MacRomanToUtf8(entry.Sub(kType, 32));
    // Skipped entries leave counter alone, so numbering follows the records appended, not the map
    // positions.
    if (name.empty() || !IsHfsType(type)) continue;
    PartitionInfo record = HfsRecord(disk);
    record.name = name;
    record.fsName = type;
    record.startSector = entry.U32Be(kFirstBlock);
    record.sectorCount = entry.U32Be(kBlockCount);
    const HfsKindLabel hfs = ReadHfsKind(device, record.startSector, blockSize);
    record.hfsKind = hfs.kind;
    record.label = hfs.label;
    // The map may say Apple_HFS for a volume whose header shows HFS+, so the header wins.
    if (hfs.kind == 2 || hfs.kind == 4) record.fsName = "Apple_HFS+";
    // Without a known signature the record keeps its map name but still uses up a number.
    if (hfs.kind != 0) record.name = PartitionName(counter);
    disk.partitions.push_back(record);
    ++counter;
  }
  return 0;
}

void ReadWholeDiskHfs(DiskInfo& disk, ByteView block) {
  PartitionInfo record = HfsRecord(disk);
  if (block.Matches(0, "BD")) {
    const bool wrapped = block.Matches(124, "H+");
    record.hfsKind = wrapped ? 4 : 1;
    record.fsName = wrapped ? "HFS+ in HFS" : "HFS";
    record.label = HfsVolumeName(block);
  } else if (block.Matches(0, "H+")) {
    record.hfsKind = 2;
    record.fsName = "HFS+";
    record.label = "only hfs+";
  } else {
    return;
  }
  record.name = PartitionName(0);
  // 1474560 bytes in 512-byte sectors give 2880; an unset sector size gives 0 instead of a
  // division by zero.
  record.sectorCount = disk.sectorSize != 0 ? disk.sizeBytes / disk.sectorSize : 0;
  disk.partitions.push_back(record);
}

}  // namespace vellumar
