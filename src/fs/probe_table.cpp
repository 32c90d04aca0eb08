#include "fs/probe_table.h"

#include <array>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include "fs/boot_sector_tests.h"
#include "fs/mac_roman.h"
#include "fs/volume_label.h"
#include "fs/xfs_superblock_facts.h"

namespace vellumar {

namespace {

// Every probe looks at most this far into the volume; the labels are read further on.
constexpr std::size_t kHeadBytes = 4096;
constexpr uint64_t kMaxSectors = std::numeric_limits<uint64_t>::max() / SECTOR_SIZE;

// units × unitBytes in 512-byte sectors, kMaxSectors where the product does not fit.
uint64_t SectorsOf(uint64_t units, uint64_t unitBytes) {
  if (unitBytes != 0 && units > std::numeric_limits<uint64_t>::max() / unitBytes) return kMaxSectors;
  return units * unitBytes / SECTOR_SIZE;
}

using Probe = std::optional<Recognition> (*)(const VolumeView& view, ByteView head);

Recognition Found(FsKind kind, std::string label, uint32_t sectorSize, uint64_t sizeSectors) {
  Recognition r;
  r.kind = kind;
  r.label = std::move(label);
  r.sectorSize = sectorSize;
  r.sizeSectors = sizeSectors;
  return r;
}

std::optional<Recognition> ProbeXfs(const VolumeView&, ByteView head) {
  auto sb = ReadXfsSuperblockFacts(head);
  if (!sb) return std::nullopt;
  return Found(FsKind::kXfs, std::move(sb->label), sb->sectorSize, SectorsOf(sb->dataBlocks, sb->blockSize));
}

// The boot-sector file systems keep their bytes per sector at 11.
std::optional<Recognition> ProbeNtfs(const VolumeView& view, ByteView head) {
  if (!CheckNtfsBoot(head)) return std::nullopt;
  return Found(FsKind::kNtfs, NtfsLabel(view, head), head.U16Le(11), SectorsOf(head.U64Le(40), head.U16Le(11)));
}

std::optional<Recognition> ProbeFat32(const VolumeView& view, ByteView head) {
  if (!CheckFat32Boot(head)) return std::nullopt;
  return Found(FsKind::kFat32, Fat32Label(view, head), head.U16Le(11), SectorsOf(head.U32Le(32), head.U16Le(11)));
}

std::optional<Recognition> ProbeFat16(const VolumeView& view, ByteView head) {
  if (!CheckFat16Boot(head)) return std::nullopt;
  const uint64_t sectors = head.U16Le(19) != 0 ? head.U16Le(19) : head.U32Le(32);
  return Found(FsKind::kFat16, Fat16Label(view, head), head.U16Le(11), SectorsOf(sectors, head.U16Le(11)));
}

std::optional<Recognition> ProbeExfat(const VolumeView& view, ByteView head) {
  if (!CheckExfatBoot(head)) return std::nullopt;
  const uint32_t shift = head.U8(108);
  const uint32_t sectorSize = shift >= 9 && shift <= 12 ? uint32_t{1} << shift : SECTOR_SIZE;
  return Found(FsKind::kExfat, ExfatLabel(view, head), sectorSize, SectorsOf(head.U64Le(72), sectorSize));
}

std::optional<Recognition> ProbeExt(const VolumeView&, ByteView head) {
  const ByteView sb = head.Sub(1024);
  if (!CheckExtSuperblock(sb)) return std::nullopt;
  const std::string family = ExtFamilyName(sb);
  const FsKind kind = family == "EXT2" ? FsKind::kExt2 : family == "EXT3" ? FsKind::kExt3 : FsKind::kExt4;
  return Found(kind, ExtLabel(sb), SECTOR_SIZE, ExtVolumeSectors(sb, SECTOR_SIZE));
}

// HFS master directory block or HFS+ volume header at byte 1024 (big-endian fields).
std::optional<Recognition> ProbeHfs(const VolumeView&, ByteView head) {
  const ByteView block = head.Sub(1024);
  const uint32_t kind = HfsSignatureKind(block);
  if (kind == 0) return std::nullopt;
  // drAlBlSt (first allocation block, in sectors) + drNmAlBlks × drAlBlkSiz, and the
  // alternate MDB with its spare sector behind them.
  const uint64_t mdbSectors = block.U16Be(28) + SectorsOf(block.U16Be(18), block.U32Be(20)) + 2;
  if (kind == 1) return Found(FsKind::kHfs, HfsVolumeName(block), SECTOR_SIZE, mdbSectors);
  // HFS+ and HFSX; a wrapped HFS+ fills its HFS wrapper and keeps its name in the catalog, as
  // HFS+ does.
  const uint64_t headerSectors = SectorsOf(block.U32Be(44), block.U32Be(40));  // blockSize × totalBlocks
  return Found(FsKind::kHfsPlus, "", SECTOR_SIZE, kind == 4 ? mdbSectors : headerSectors);
}

struct Row {
  FsKind kind;  // the kind (for ext: the family) the row recognises
  std::string_view text;
  Probe probe;
};

// The table: one row per kind. Rows that share a probe list it once, at their first row.
constexpr std::array kTable{
    Row{FsKind::kXfs, "SGI XFS", ProbeXfs},   Row{FsKind::kNtfs, "NTFS", ProbeNtfs},
    Row{FsKind::kFat32, "FAT32", ProbeFat32}, Row{FsKind::kFat16, "FAT16", ProbeFat16},
    Row{FsKind::kExfat, "exFAT", ProbeExfat}, Row{FsKind::kExt2, "EXT2", ProbeExt},
    Row{FsKind::kExt3, "EXT3", nullptr},      Row{FsKind::kExt4, "EXT4", nullptr},
    Row{FsKind::kHfs, "HFS", ProbeHfs},       Row{FsKind::kHfsPlus, "HFS+", nullptr},
};

}  // namespace

Recognition Recognise(const VolumeView& view) {
  std::array<std::byte, kHeadBytes> raw{};
  view.Read(0, raw);
  const ByteView head(raw.data(), raw.size());
  Recognition found;
  for (const Row& row : kTable) {
    if (row.probe == nullptr) continue;
    const auto r = row.probe(view, head);
    if (!r) continue;
    if (found.kind == FsKind::kNone) {
      found = *r;
    } else {
      found.alsoMatched.push_back(r->kind);
    }
  }
  return found;
}

Recognition RecogniseFromCopy(const VolumeView& view) {
  // Group 1 of a volume made with n groups starts near size / n: mkfs gives every group
  // dblocks / n blocks, rounded up. Candidates for 2 to 16 groups and the usual block sizes.
  std::set<uint64_t> candidates;
  for (const uint64_t blockBytes : {4096u, 512u, 1024u, 2048u}) {
    const uint64_t blocks = view.Size() / blockBytes;
    for (uint64_t groups = 2; groups <= 16; ++groups) {
      candidates.insert(blocks / groups * blockBytes);
      candidates.insert((blocks + groups - 1) / groups * blockBytes);
    }
  }
  std::array<std::byte, SECTOR_SIZE> sector{};
  for (const uint64_t position : candidates) {
    if (position == 0) continue;
    view.Read(position, sector);
    const auto sb = ReadXfsSuperblockFacts(ByteView(sector.data(), sector.size()));
    if (!sb) continue;
    // A copy counts only where its own geometry puts a group start.
    const uint64_t groupBytes = sb->GroupBytes();
    if (groupBytes == 0 || position % groupBytes != 0 || position / groupBytes >= sb->agcount) continue;
    auto r = ProbeXfs(view, ByteView(sector.data(), sector.size()));
    if (r) return *r;
  }
  return {};
}

std::string_view FsKindText(FsKind kind) {
  for (const Row& row : kTable)
    if (row.kind == kind) return row.text;
  return {};
}

}  // namespace vellumar
