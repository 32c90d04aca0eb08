/*
 * Reads the four slots of a partition table and builds partition records from them. MakeMbrRecord
 * fills a record from one entry, cuts it to the device and only then looks for a file system,
 * because recognition opens a view over the record's own sector range. The cut therefore has to
 * come first, or that range could run past the device's end.
 */
#include "partition/mbr.h"

#include <algorithm>

#include "fs/apply_recognition.h"
#include "fs/probe_table.h"

namespace vellumar {

namespace {

constexpr std::size_t kTableOffset = 446;
constexpr std::size_t kEntryBytes = 16;

}  // namespace

std::array<MbrEntry, 4> ReadMbrEntries(ByteView sector) {
  std::array<MbrEntry, 4> entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The last entry starts at 446 + 3 * 16 = 494.
    const std::size_t off = kTableOffset + i * kEntryBytes;
    entries[i].systemId = sector.U8(off + 4);
    entries[i].firstSector = sector.U32Le(off + 8);
    entries[i].sectorCount = sector.U32Le(off + 12);
  }
  return entries;
}

std::string PartitionName(int counter) { return "Partition" + std::to_string(counter); }

bool MayHoldLvmPhysicalVolume(uint8_t systemId) {
  return systemId == type_byte::kLinux || systemId == type_byte::kLinuxLvm || systemId == type_byte::kLinuxLvmOld;
}

uint8_t SystemIdOf(FsKind kind) {
  switch (kind) {
    case FsKind::kNone: return 0;
    case FsKind::kFat16: return type_byte::kFat16;
    case FsKind::kFat32: return type_byte::kFat32;
    case FsKind::kExfat: return type_byte::kExfat;
    case FsKind::kNtfs: return type_byte::kNtfs;
    case FsKind::kHfs:
    case FsKind::kHfsPlus: return type_byte::kHfs;
    case FsKind::kXfs:
    case FsKind::kExt2:
    case FsKind::kExt3:
    case FsKind::kExt4: return type_byte::kLinux;
  }
  return 0;
}

void ClampToDevice(PartitionInfo& record, uint64_t deviceBytes) {
  const uint64_t deviceSectors = deviceBytes / SECTOR_SIZE;
  // A start at or past the end leaves no room; without the test the unsigned subtraction would
  // wrap to a huge count.
  const uint64_t room = record.startSector < deviceSectors ? deviceSectors - record.startSector : 0;
  if (record.sectorCount <= room) return;
  // On a device of 1000 sectors, a record of 200 from sector 900 keeps 100 and claims 200. A
  // larger claim already there is kept.
  record.claimedSectors = std::max(record.claimedSectors, record.sectorCount);
  record.sectorCount = room;
}

void RecogniseOnDevice(const BlockDevice& device, PartitionInfo& record) {
  const auto view = OpenRangeView(device, record.startSector * SECTOR_SIZE, record.sectorCount * SECTOR_SIZE);
  const Recognition found = Recognise(*view);
  ApplyRecognition(found, record);
  // When nothing is recognised, the sector size already in the record stays.
  if (found.kind != FsKind::kNone) record.bytesPerSector = found.sectorSize;
}

PartitionInfo MakeMbrRecord(const BlockDevice& device, const MbrEntry& entry, uint64_t startSector, int counter,
                            uint8_t entryKind) {
  PartitionInfo record;
  record.name = PartitionName(counter);
  record.startSector = startSector;
  record.sectorCount = entry.sectorCount;
  record.entryKind = entryKind;
  record.typeByte = entry.systemId;
  ClampToDevice(record, device.Size());
  RecogniseOnDevice(device, record);
  return record;
}

}  // namespace vellumar
