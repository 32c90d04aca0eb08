// The rebuild of a disk's primary partition table from listed volumes (typically those the
// lost-partition search found): the rows the operator may tick, and the new sector 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_view.h"
#include "core/records.h"

namespace vellumar {

// One row of the rebuild list: an NTFS, FAT32 or FAT16 partition of the disk.
struct RebuildRow {
  std::size_t partition = 0;  // index into the disk's partitions
  std::string system;         // "NTFS", "FAT32", "FAT16"
  std::string label;
  uint64_t startSector = 0;
  std::string size;      // SizeText of the sector count
  bool logical = false;  // entryKind 2: found as a logical volume
};

// The rows, in list order: volumes the sector scan only inferred are left out, and so is a
// found volume where the table lists one of the same family at the same start.
std::vector<RebuildRow> RebuildRows(const DiskInfo& disk);

// The rebuild allows at most this many ticked rows: the primary entries of a table.
inline constexpr std::size_t kPrimaryEntries = 4;

// Sector 0 rewritten for the ticked partitions (indexes into the disk's partitions, each a
// row of RebuildRows), in list order: entry b gets the start, the type byte and the length;
// its status and CHS bytes keep their values; the entries after the last are zeroed and
// 0xAA55 is set. An NTFS volume found by the search is entered one sector longer than its
// boot sector counts, for the backup boot sector after it. nullopt with error: none or more
// than four ticked, a partition that is no row, or a start or length
// beyond what an entry can hold.
std::optional<std::vector<std::byte>> RebuiltTableSector(ByteView sector0, const DiskInfo& disk,
                                                         const std::vector<std::size_t>& ticked, std::string* error);

// A used entry of a primary partition table, as sector 0 holds it.
struct PrimaryEntry {
  std::size_t slot = 0;  // 0 … 3
  uint8_t typeByte = 0;
  uint32_t startSector = 0;
  uint32_t sectorCount = 0;
};

// The entries of sector 0 whose type byte is not 0, in slot order: what a rebuild will write.
std::vector<PrimaryEntry> PrimaryEntries(ByteView sector0);

}  // namespace vellumar
