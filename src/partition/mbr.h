// MBR and extended-boot-record partition entries: four 16-byte entries at byte 446.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/block_device.h"
#include "core/byte_view.h"
#include "core/records.h"

namespace vellumar {

struct MbrEntry {
  uint8_t systemId = 0;      // byte 4
  uint32_t firstSector = 0;  // bytes 8-11, relative to the table's base
  uint32_t sectorCount = 0;  // bytes 12-15

  bool Used() const { return systemId != 0 && sectorCount != 0; }
  // 0x05 (CHS) and 0x0F (LBA) extended partitions.
  bool Extended() const { return systemId == 0x05 || systemId == 0x0F; }
};

// The four entries of a sector holding a partition table (no signature check).
std::array<MbrEntry, 4> ReadMbrEntries(ByteView sector);

// "Partition%d".
std::string PartitionName(int counter);

// 0x83, 0x8E and 0x88: the system ids under which an LVM2 physical volume is looked for.
bool MayHoldLvmPhysicalVolume(uint8_t systemId);

// The system id an MBR entry gives a file system of kind: the typeByte of the records that
// no MBR numbers (a volume on the whole disk, GPT entries). 0 for kNone.
uint8_t SystemIdOf(FsKind kind);

// Cuts a record that reaches past the end of its device to what the device holds; the size
// it claimed is kept in claimedSectors.
void ClampToDevice(PartitionInfo& record, uint64_t deviceBytes);

// Runs the probe table on the record's sectors of device and gives the record what it found
// (kind, label, the file system's sector size).
void RecogniseOnDevice(const BlockDevice& device, PartitionInfo& record);

// A record for a used, non-extended entry at an absolute first sector: typeByte the entry's
// system id, the size cut to the device, the file system recognised from its content.
PartitionInfo MakeMbrRecord(const BlockDevice& device, const MbrEntry& entry, uint64_t startSector, int counter,
                            uint8_t entryKind);

}  // namespace vellumar
