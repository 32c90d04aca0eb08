#include "partition/analyse_disk.h"

#include "core/byte_view.h"
#include "partition/apple_map.h"
#include "partition/boot_sector_tests.h"
#include "partition/dynamic_disk.h"
#include "partition/extended_chain.h"
#include "partition/gpt.h"
#include "partition/lvm.h"
#include "partition/mbr.h"
#include "partition/volume_label.h"
#include "xfs/superblock.h"

namespace vellumar {

namespace {

constexpr uint8_t kGptProtective = 0xEE;

PartitionInfo WholeDiskRecord() {
  PartitionInfo record;
  record.name = PartitionName(0);
  return record;
}

// Sector 0 without the MBR signature: an LVM2 physical volume, XFS or ext on the whole disk,
// an Apple partition map or a whole-disk HFS volume.
void AnalyseUnpartitioned(const BlockDevice& device, ByteView head, DiskInfo& disk, DiskList& list) {
  if (HandOverLvmPhysicalVolume(device, disk, nullptr, 0, list)) return;
  if (const auto sb = LoadSuperblock(head)) {
    PartitionInfo record = WholeDiskRecord();
    record.typeByte = type_byte::kLinux;
    record.fsMarker = "SGI XFS";
    record.bytesPerSector = sb->sectorSize;
    record.sectorCount = sb->sectorSize != 0 ? uint64_t{sb->blockSize} * sb->dataBlocks / sb->sectorSize : 0;
    disk.partitions.push_back(record);
    return;
  }
  const ByteView at1024 = head.Sub(1024);
  if (CheckExtSuperblock(at1024)) {
    PartitionInfo record = WholeDiskRecord();
    record.typeByte = type_byte::kLinux;
    record.fsMarker = ExtFamilyName(at1024);
    record.sectorCount = ExtVolumeSectors(at1024, disk.sectorSize);
    record.label = ExtLabel(at1024);
    disk.partitions.push_back(record);
    return;
  }
  if (head.Matches(0, "ER")) {
    ReadApplePartitionMap(device, disk, head);
  } else {
    ReadWholeDiskHfs(disk, at1024);
  }
}

// A volume boot sector at sector 0 (a "superfloppy"): a jump instruction and one of the four
// boot-sector tests. Boot loaders start with a jump too (GRUB: EB 63 90), so the jump alone
// does not decide. False when sector 0 is no volume boot sector.
bool AnalyseVolumeAtSectorZero(const BlockDevice& device, ByteView boot, DiskInfo& disk) {
  const bool shortJump = boot.U8(0) == 0xEB && boot.U8(2) == 0x90 && boot.U8(1) != 0x48;
  const bool nearJump = boot.U8(0) == 0xE9 && boot.U8(11) == 0 && boot.U8(12) == 2;
  if (!shortJump && !nearJump) return false;
  PartitionInfo record = WholeDiskRecord();
  if (CheckNtfsBoot(boot)) {
    record.typeByte = type_byte::kNtfs;
    record.sectorCount = boot.U64Le(40);
  } else if (CheckFat32Boot(boot)) {
    record.typeByte = type_byte::kFat32Lba;
    record.sectorCount = boot.U32Le(32);
  } else if (CheckFat16Boot(boot)) {
    record.typeByte = type_byte::kFat16;
    record.sectorCount = boot.U32Le(32) != 0 ? boot.U32Le(32) : boot.U16Le(19);
  } else if (CheckExfatBoot(boot)) {
    record.typeByte = type_byte::kExfat;
    record.sectorCount = boot.U64Le(72);
  } else {
    return false;
  }
  record.label = ReadVolumeLabel(device, 0, record.typeByte);
  disk.partitions.push_back(record);
  return true;
}

}  // namespace

void AnalyseDisk(const BlockDevice& device, DiskInfo& disk, DiskList& list) {
  const auto head = ReadBytes(device, 0, 4 * SECTOR_SIZE);
  const ByteView view(head);
  if (view.U16Le(510) != 0xAA55) {
    AnalyseUnpartitioned(device, view, disk, list);
    return;
  }
  if (AnalyseVolumeAtSectorZero(device, view, disk)) return;

  const auto entries = ReadMbrEntries(view);
  int counter = 0;
  for (const MbrEntry& entry : entries) {
    if (!entry.Used() || entry.Extended()) continue;
    if (entry.systemId == type_byte::kDynamic) {
      AnalyseDynamicDisk(device, disk, list);
    } else if (entry.systemId == kGptProtective) {
      if (ReadGpt(device, entry.firstSector, disk, list, counter) == GptOutcome::kStopDisk) return;
    } else {
      PartitionInfo record = MakeMbrRecord(device, entry, entry.firstSector, counter, 1);
      if (entry.systemId == type_byte::kLinux || entry.systemId == type_byte::kLinuxLvm ||
          entry.systemId == type_byte::kLinuxLvmOld)
        HandOverLvmPhysicalVolume(device, disk, &record, entry.firstSector, list);
      disk.partitions.push_back(record);
      ++counter;
    }
  }
  for (const MbrEntry& entry : entries) {
    if (entry.Used() && entry.Extended()) ReadExtendedPartition(device, entry.firstSector, disk, counter);
  }
}

}  // namespace vellumar
