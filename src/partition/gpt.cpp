#include "partition/gpt.h"

#include <cstdio>
#include <string_view>

#include "core/text.h"
#include "partition/apple_map.h"
#include "partition/lvm.h"
#include "partition/mbr.h"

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

// The entry's file system from the probe table, and the system id an MBR would give it. FAT,
// NTFS, exFAT and XFS entries take the kind into their name after the entry's own, ext entries
// the record's number; HFS entries keep the classification of Apple maps.
void IdentifyGptEntry(const BlockDevice& device, const DiskInfo& disk, PartitionInfo& record, uint32_t index,
                      int counter) {
  RecogniseOnDevice(device, record);
  record.typeByte = SystemIdOf(record.fsKind);
  const std::string number = std::to_string(index);
  switch (record.fsKind) {
    case FsKind::kFat16:
    case FsKind::kFat32: record.name += "(fat)" + number; break;
    case FsKind::kNtfs: record.name += "(NTFS)" + number; break;
    case FsKind::kExfat: record.name += "(exFat)" + number; break;
    case FsKind::kXfs: record.name += "(XFS)" + number; break;
    case FsKind::kExt2:
    case FsKind::kExt3:
    case FsKind::kExt4: record.name += PartitionName(counter); break;
    case FsKind::kHfs:
    case FsKind::kHfsPlus: {
      const HfsKindLabel hfs = ReadHfsKind(device, record.startSector, SECTOR_SIZE);
      record.hfsKind = hfs.kind;
      record.label = hfs.label;
      record.diskPath = disk.devicePath;
      record.fsName = hfs.kind == 1 ? "HFS" : hfs.kind == 2 ? "HFS+" : hfs.kind == 3 ? "HFSX" : "HFS+ in HFS";
      break;
    }
    case FsKind::kNone: break;
  }
}

}  // namespace

std::string GuidText(ByteView g) {
  char text[37];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.U32Le(0), g.U16Le(4),
                g.U16Le(6), g.U8(8), g.U8(9), g.U8(10), g.U8(11), g.U8(12), g.U8(13), g.U8(14), g.U8(15));
  return text;
}

GptOutcome ReadGpt(const BlockDevice& device, uint64_t headerSector, DiskInfo& disk, DiskList& list, int& counter) {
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
  if (arraySector > size / SECTOR_SIZE || arrayBytes > size - arraySector * SECTOR_SIZE) return GptOutcome::kRefused;

  for (uint32_t i = 0; i < count; ++i) {
    // Only the first 128 bytes of an entry are defined; larger entries are read at their stride.
    const auto raw = ReadBytes(device, arraySector * SECTOR_SIZE + uint64_t{i} * entryBytes, kMinGptEntryBytes);
    const ByteView entry(raw);
    if (AllZero(entry.Sub(0, 16))) continue;  // unused entry
    const uint64_t first = entry.U64Le(kEntryFirst);
    const uint64_t last = entry.U64Le(kEntryLast);
    if (last < first) continue;  // no extent: an entry that cannot be a partition
    PartitionInfo record;
    record.name = Utf16LeToUtf8(entry.Sub(kEntryName, 2 * kEntryNameUnits), kEntryNameUnits);
    record.startSector = first;
    // last ≥ first, so the count wraps to 0 only for the whole 64-bit range.
    record.sectorCount = last - first + 1 != 0 ? last - first + 1 : UINT64_MAX;
    ClampToDevice(record, size);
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
