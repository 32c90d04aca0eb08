/*
 * Turns a disk's listed volumes into rows that can be ticked, and the ticked ones into a new
 * sector 0 built in memory; writing it to a disk is left to the caller. RebuiltTableSector calls
 * RebuildRows again and refuses an index that is not among its rows, so both steps share one
 * filter. Indexes are positions in disk.partitions, so that list must stay unchanged between
 * showing the rows and building the sector.
 */
#include "tools/partition_table_rebuild.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/text.h"

namespace vellumar {

namespace {

// The four entries start at 446, 462, 478 and 494; the last ends at 510, where the signature
// begins.
constexpr std::size_t kFirstEntry = 446;
constexpr std::size_t kEntryBytes = 16;

// The family of related type bytes: one volume under two related codes is one.
int Family(uint8_t typeByte) {
  switch (typeByte) {
    case 7:
    case 13: return 1;  // NTFS
    case 11:
    case 12: return 2;  // FAT32
    case 4:
    case 6:
    case 14: return 3;  // FAT16
    default: return 0;
  }
}

const char* SystemText(FsKind kind) {
  switch (kind) {
    case FsKind::kNtfs: return "NTFS";
    case FsKind::kFat32: return "FAT32";
    case FsKind::kFat16: return "FAT16";
    default: return nullptr;
  }
}

// Types match by family, so a found type 7 duplicates a listed type 13 at the same start. Family 0
// is excluded, or two unrelated unknown types would count as one volume.
bool ListedByTable(const DiskInfo& disk, const PartitionInfo& found) {
  return std::any_of(disk.partitions.begin(), disk.partitions.end(), [&](const PartitionInfo& p) {
    return p.foundBySearch == 0 && p.startSector == found.startSector && Family(p.typeByte) != 0 &&
           Family(p.typeByte) == Family(found.typeByte);
  });
}

// Stores the low byte first: 2048 (0x800) becomes 00 08 00 00.
void PutU32(std::vector<std::byte>& sector, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) sector[at + i] = static_cast<std::byte>(value >> (8 * i));
}

}  // namespace

std::vector<PrimaryEntry> PrimaryEntries(ByteView sector0) {
  std::vector<PrimaryEntry> entries;
  for (std::size_t b = 0; b < kPrimaryEntries; ++b) {
    const std::size_t at = kFirstEntry + b * kEntryBytes;
    if (sector0.U8(at + 4) == 0) continue;
    entries.push_back({b, sector0.U8(at + 4), sector0.U32Le(at + 8), sector0.U32Le(at + 12)});
  }
  return entries;
}

std::vector<RebuildRow> RebuildRows(const DiskInfo& disk) {
  std::vector<RebuildRow> rows;
  for (std::size_t i = 0; i < disk.partitions.size(); ++i) {
    const PartitionInfo& p = disk.partitions[i];
    if (p.foundBySearch == 1 || (p.foundBySearch == 2 && ListedByTable(disk, p))) continue;
    const char* system = SystemText(p.fsKind);
    if (system == nullptr) continue;
    // i is the position in disk.partitions, not in rows: when partition 0 is skipped, the first
    // row carries 1.
    rows.push_back({i, system, p.label, p.startSector, SizeText(p.sectorCount * SECTOR_SIZE), p.entryKind == 2});
  }
  return rows;
}

std::optional<std::vector<std::byte>> RebuiltTableSector(ByteView sector0, const DiskInfo& disk,
                                                         const std::vector<std::size_t>& ticked, std::string* error) {
  const auto fail = [&](std::string why) -> std::optional<std::vector<std::byte>> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (ticked.empty()) return fail("no volume ticked");
  // Counted before duplicates are removed, so five ticks are refused even when one repeats.
  if (ticked.size() > kPrimaryEntries) return fail("more than four volumes ticked: a table holds four");
  const std::vector<RebuildRow> rows = RebuildRows(disk);
  std::vector<std::size_t> chosen = ticked;
  // Entries follow list order, not tick order: ticks 5, 2, 5 become 2, 5, and the last two slots
  // are cleared.
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  std::vector<std::byte> sector(SECTOR_SIZE);
  for (std::size_t i = 0; i < SECTOR_SIZE; ++i) sector[i] = static_cast<std::byte>(sector0.U8(i));
  constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
  for (std::size_t b = 0; b < kPrimaryEntries; ++b) {
    const std::size_t entry = kFirstEntry + b * kEntryBytes;
    if (b >= chosen.size()) {
      std::memset(sector.data() + entry, 0, kEntryBytes);
      continue;
    }
    // This also bounds the index: rows hold only valid positions, so the access to disk.partitions
    // below stays in range.
    const bool isRow =
        std::any_of(rows.begin(), rows.end(), [&](const RebuildRow& r) { return r.partition == chosen[b]; });
    if (!isRow) return fail("partition " + std::to_string(chosen[b]) + " is no volume the rebuild can enter");
    const PartitionInfo& p = disk.partitions[chosen[b]];
    // The NTFS boot sector counts the volume without the backup boot sector that ends it.
    const uint64_t length = p.sectorCount + (p.fsKind == FsKind::kNtfs && p.foundBySearch == 2 ? 1 : 0);
    // Tested after the extra NTFS sector is added, and before the casts, which would turn a start
    // of 4294967296 into 0.
    if (p.startSector > kMax || length > kMax)
      return fail(p.name + ": its start or length does not fit a partition-table entry");
    sector[entry + 4] = static_cast<std::byte>(p.typeByte);
    PutU32(sector, entry + 8, static_cast<uint32_t>(p.startSector));
    PutU32(sector, entry + 12, static_cast<uint32_t>(length));
  }
  sector[510] = std::byte{0x55};
  sector[511] = std::byte{0xAA};
  return sector;
}

}  // namespace vellumar
