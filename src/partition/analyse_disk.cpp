#include "partition/analyse_disk.h"

#include "core/byte_view.h"
#include "core/volume_view.h"
#include "fs/apply_recognition.h"
#include "fs/boot_sector_tests.h"
#include "fs/probe_table.h"
#include "partition/apple_map.h"
#include "partition/dynamic_disk.h"
#include "partition/extended_chain.h"
#include "partition/gpt.h"
#include "partition/lvm.h"
#include "partition/mbr.h"

namespace vellumar {

namespace {

constexpr uint8_t kGptProtective = 0xEE;

PartitionInfo WholeDiskRecord() {
  PartitionInfo record;
  record.name = PartitionName(0);
  return record;
}

// A file system that fills the disk: its size is what it claims, cut to the device; the
// system id an MBR would give it.
void AppendWholeDiskVolume(const BlockDevice& device, const Recognition& found, DiskInfo& disk) {
  PartitionInfo record = WholeDiskRecord();
  record.typeByte = SystemIdOf(found.kind);
  record.bytesPerSector = found.sectorSize;
  record.sectorCount = found.sizeSectors;
  ClampToDevice(record, device.Size());
  ApplyRecognition(found, record);
  disk.partitions.push_back(record);
}

// Sector 0 without the MBR signature: an LVM2 physical volume, XFS or ext on the whole disk
// (an XFS whose primary superblock is damaged through a copy), an Apple partition map or a
// whole-disk HFS volume.
void AnalyseUnpartitioned(const BlockDevice& device, ByteView head, DiskInfo& disk, DiskList& list) {
  if (HandOverLvmPhysicalVolume(device, disk, nullptr, 0, list)) return;
  const auto view = OpenRangeView(device, 0, device.Size());
  if (const Recognition found = Recognise(*view);
      found.kind != FsKind::kNone && found.kind != FsKind::kHfs && found.kind != FsKind::kHfsPlus) {
    AppendWholeDiskVolume(device, found, disk);
    return;
  }
  if (head.Matches(0, "ER")) {
    ReadApplePartitionMap(device, disk, head);
    return;
  }
  const ByteView at1024 = head.Sub(1024);
  if (HfsSignatureKind(at1024) != 0) {
    ReadWholeDiskHfs(disk, at1024);
    return;
  }
  if (const Recognition copy = RecogniseFromCopy(*view); copy.kind != FsKind::kNone)
    AppendWholeDiskVolume(device, copy, disk);
}

// A volume boot sector at sector 0 (a "superfloppy"): a jump instruction and one of the
// boot-sector file systems. Boot loaders start with a jump too (GRUB: EB 63 90), so the jump
// alone does not decide. False when sector 0 is no volume boot sector.
bool AnalyseVolumeAtSectorZero(const BlockDevice& device, ByteView boot, DiskInfo& disk) {
  const bool shortJump = boot.U8(0) == 0xEB && boot.U8(2) == 0x90 && boot.U8(1) != 0x48;
  const bool nearJump = boot.U8(0) == 0xE9 && boot.U8(11) == 0 && boot.U8(12) == 2;
  if (!shortJump && !nearJump) return false;
  const Recognition found = Recognise(*OpenRangeView(device, 0, device.Size()));
  switch (found.kind) {
    case FsKind::kNtfs:
    case FsKind::kFat32:
    case FsKind::kFat16:
    case FsKind::kExfat: AppendWholeDiskVolume(device, found, disk); return true;
    default: return false;
  }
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
      AppendMbrPartition(device, disk, list, MakeMbrRecord(device, entry, entry.firstSector, counter, 1));
      ++counter;
    }
  }
  for (const MbrEntry& entry : entries) {
    if (entry.Used() && entry.Extended()) ReadExtendedPartition(device, entry.firstSector, disk, list, counter);
  }
}

}  // namespace vellumar
