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

// A record for a used, non-extended entry at an absolute first sector, identified by its
// content: 0x07 holding exFAT becomes 5; 0x83 gets "SGI XFS" or its ext family name and label.
PartitionInfo MakeMbrRecord(const BlockDevice& device, const MbrEntry& entry, uint64_t startSector,
                            int counter, uint8_t entryKind);

}  // namespace vellumar
