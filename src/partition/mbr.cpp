#include "partition/mbr.h"

#include "partition/boot_sector_tests.h"
#include "partition/volume_label.h"
#include "xfs/superblock.h"

namespace vellumar {

namespace {

constexpr std::size_t kTableOffset = 446;
constexpr std::size_t kEntryBytes = 16;

// 0x83: XFS at the first sector, else an ext superblock at byte 1024.
void IdentifyLinuxPartition(const BlockDevice& device, PartitionInfo& record) {
  const auto first = ReadBytes(device, record.startSector * SECTOR_SIZE, SECTOR_SIZE);
  if (const auto sb = LoadSuperblock(ByteView(first))) {
    record.fsMarker = "SGI XFS";
    record.bytesPerSector = sb->sectorSize;
    return;
  }
  const auto ext = ReadBytes(device, (record.startSector + 2) * SECTOR_SIZE, 1024);
  if (CheckExtSuperblock(ByteView(ext))) record.fsMarker = ExtFamilyName(ByteView(ext));
  record.label = ReadVolumeLabel(device, record.startSector, type_byte::kLinux);
}

bool BootSectorMatchesType(ByteView boot, uint8_t typeByte) {
  switch (typeByte) {
    case type_byte::kExfat:
      return true;  // set only after the exFAT test passed
    case 4:
    case type_byte::kFat16:
    case 14:
      return CheckFat16Boot(boot);
    case type_byte::kNtfs:
      return CheckNtfsBoot(boot);
    case type_byte::kFat32:
    case type_byte::kFat32Lba:
      return CheckFat32Boot(boot);
    default:
      return false;
  }
}

}  // namespace

std::array<MbrEntry, 4> ReadMbrEntries(ByteView sector) {
  std::array<MbrEntry, 4> entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t off = kTableOffset + i * kEntryBytes;
    entries[i].systemId = sector.U8(off + 4);
    entries[i].firstSector = sector.U32Le(off + 8);
    entries[i].sectorCount = sector.U32Le(off + 12);
  }
  return entries;
}

std::string PartitionName(int counter) { return "Partition" + std::to_string(counter); }

PartitionInfo MakeMbrRecord(const BlockDevice& device, const MbrEntry& entry, uint64_t startSector,
                            int counter, uint8_t entryKind) {
  PartitionInfo record;
  record.name = PartitionName(counter);
  record.startSector = startSector;
  record.sectorCount = entry.sectorCount;
  record.entryKind = entryKind;
  record.typeByte = entry.systemId;
  if (entry.systemId == type_byte::kLinux) {
    IdentifyLinuxPartition(device, record);
    return record;
  }
  const auto raw = ReadBytes(device, startSector * SECTOR_SIZE, SECTOR_SIZE);
  const ByteView boot(raw);
  if (entry.systemId == type_byte::kNtfs && CheckExfatBoot(boot)) record.typeByte = type_byte::kExfat;
  // FAT and NTFS entries get their label as GPT entries and superfloppies do, once the boot
  // sector is what the type says.
  if (BootSectorMatchesType(boot, record.typeByte))
    record.label = ReadVolumeLabel(device, startSector, record.typeByte);
  return record;
}

}  // namespace vellumar
