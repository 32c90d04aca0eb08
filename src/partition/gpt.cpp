#include "partition/gpt.h"

#include <cstdio>
#include <string_view>

#include "core/text.h"
#include "partition/boot_sector_tests.h"
#include "partition/lvm.h"
#include "partition/mbr.h"
#include "partition/volume_label.h"
#include "xfs/superblock.h"

namespace vellumar {

namespace {

// GPT header fields.
constexpr std::size_t kHeaderArrayLba = 72;
constexpr std::size_t kHeaderEntryCount = 80;
constexpr std::size_t kHeaderEntryBytes = 84;
// Entry fields.
constexpr std::size_t kEntryFirst = 32;
constexpr std::size_t kEntryLast = 40;
constexpr std::size_t kEntryName = 56;
constexpr std::size_t kEntryNameUnits = 36;

constexpr std::string_view kLinuxFilesystemGuid = "0FC63DAF-8483-4772-8E79-3D69D8477DE4";
constexpr std::string_view kLinuxLvmGuid = "E6D6D379-F507-44C2-A23C-238F2A3DF928";

bool AllZero(ByteView bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes.U8(i) != 0) return false;
  return true;
}

// The content tests for one entry; the first that holds sets the record's file system.
// index is the entry's position in the array, counter the record's number.
void IdentifyGptEntry(const BlockDevice& device, const DiskInfo& disk, PartitionInfo& record,
                      uint32_t index, int counter) {
  const auto head = ReadBytes(device, record.startSector * SECTOR_SIZE, 4 * SECTOR_SIZE);
  const ByteView boot(head);
  const ByteView at1024 = boot.Sub(1024);
  const std::string number = std::to_string(index);
  auto setBootVolume = [&](uint8_t typeByte, const char* suffix) {
    record.typeByte = typeByte;
    record.name += suffix + number;
    record.label = ReadVolumeLabel(device, record.startSector, typeByte);
  };
  if (CheckFat32Boot(boot)) {
    setBootVolume(type_byte::kFat32, "(fat)");
  } else if (CheckFat16Boot(boot)) {
    setBootVolume(type_byte::kFat16, "(fat)");
  } else if (CheckNtfsBoot(boot)) {
    setBootVolume(type_byte::kNtfs, "(NTFS)");
  } else if (CheckExfatBoot(boot)) {
    setBootVolume(type_byte::kExfat, "(exFat)");
  } else if (const auto sb = LoadSuperblock(boot)) {
    record.typeByte = type_byte::kLinux;
    record.name += "(XFS)" + number;
    record.fsMarker = "SGI XFS";
    record.bytesPerSector = sb->sectorSize;
  } else if (CheckExtSuperblock(at1024)) {
    record.typeByte = type_byte::kLinux;
    record.name += PartitionName(counter);
    record.fsMarker = ExtFamilyName(at1024);
    record.sectorCount = ExtVolumeSectors(at1024, disk.sectorSize);
    record.label = ExtLabel(at1024);
  } else if (const uint32_t kind = HfsSignatureKind(at1024); kind != 0) {
    record.typeByte = type_byte::kHfs;
    record.hfsKind = kind;
    record.diskPath = disk.devicePath;
    if (kind == 2) {
      record.fsName = "HFS+";
      record.label = "only hfs+";
    } else if (kind == 3) {
      record.fsName = "HFSX";
      record.label = "HFSX";
    } else {
      record.fsName = kind == 4 ? "HFS+ in HFS" : "HFS";
      record.label = HfsVolumeName(at1024);
    }
  }
}

}  // namespace

std::string GuidText(ByteView g) {
  char text[37];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.U32Le(0),
                g.U16Le(4), g.U16Le(6), g.U8(8), g.U8(9), g.U8(10), g.U8(11), g.U8(12), g.U8(13),
                g.U8(14), g.U8(15));
  return text;
}

GptOutcome ReadGpt(const BlockDevice& device, uint64_t headerSector, DiskInfo& disk, DiskList& list,
                   int& counter) {
  const auto header = ReadBytes(device, headerSector * SECTOR_SIZE, SECTOR_SIZE);
  const ByteView view(header);
  const uint64_t arraySector = view.U64Le(kHeaderArrayLba);
  const uint32_t count = view.U32Le(kHeaderEntryCount);
  const uint32_t entryBytes = view.U32Le(kHeaderEntryBytes);
  if (count > kMaxGptEntries) return GptOutcome::kStopDisk;
  if (count == 0) return GptOutcome::kRead;
  if (entryBytes < kMinGptEntryBytes) return GptOutcome::kRefused;
  // The whole array must lie inside the device (count ≤ 128, so count × size cannot overflow).
  const uint64_t size = device.Size();
  const uint64_t arrayBytes = uint64_t{count} * entryBytes;
  if (arraySector > size / SECTOR_SIZE || arrayBytes > size - arraySector * SECTOR_SIZE)
    return GptOutcome::kRefused;

  for (uint32_t i = 0; i < count; ++i) {
    // Only the first 128 bytes of an entry are defined; larger entries are read at their stride.
    const auto raw = ReadBytes(device, arraySector * SECTOR_SIZE + uint64_t{i} * entryBytes,
                               kMinGptEntryBytes);
    const ByteView entry(raw);
    if (AllZero(entry.Sub(0, 16))) continue;  // unused entry
    const uint64_t first = entry.U64Le(kEntryFirst);
    const uint64_t last = entry.U64Le(kEntryLast);
    if (last < first) continue;  // no extent: an entry that cannot be a partition
    PartitionInfo record;
    record.name = Utf16LeToUtf8(entry.Sub(kEntryName, 2 * kEntryNameUnits), kEntryNameUnits);
    record.startSector = first;
    record.sectorCount = last - first + 1;
    IdentifyGptEntry(device, disk, record, i, counter);
    const std::string type = GuidText(entry.Sub(0, 16));
    if (type == kLinuxFilesystemGuid || type == kLinuxLvmGuid)
      HandOverLvmPhysicalVolume(device, disk, &record, first, list);
    disk.partitions.push_back(record);
    ++counter;
  }
  return GptOutcome::kRead;
}

}  // namespace vellumar
