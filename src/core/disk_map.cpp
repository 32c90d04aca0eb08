#include "core/disk_map.h"

#include <algorithm>
#include <numeric>

namespace vellumar {
namespace {

MapContent ContentOf(const PartitionInfo& p) {
  if (!p.pvUuid.empty()) return MapContent::kLvmMember;
  if (p.fsKind != FsKind::kNone) return MapContent::kFileSystem;
  if (p.typeByte == type_byte::kDynamic) return MapContent::kDynamicMember;
  return MapContent::kUnknown;
}

DiskMapEntry PartitionEntry(const PartitionInfo& p, int index, uint64_t diskSectors) {
  DiskMapEntry e;
  e.content = ContentOf(p);
  e.fsKind = p.fsKind;
  e.startSector = p.startSector;
  e.sectorCount = p.sectorCount;
  e.partition = index;
  e.found = p.foundBySearch != 0;
  // Records are cut to what their device holds; the map shows what the table claims beyond
  // the disk's end. A file system that claims more than its partition stays within the
  // partition: it does not reach over its neighbour on the map.
  if (p.claimedSectors > p.sectorCount && e.EndSector() >= diskSectors) e.sectorCount = p.claimedSectors;
  e.pastEnd = e.EndSector() > diskSectors || p.startSector >= diskSectors;
  return e;
}

bool Overlap(const DiskMapEntry& a, const DiskMapEntry& b) {
  return a.startSector < b.EndSector() && b.startSector < a.EndSector();
}

bool ByStart(const DiskMapEntry& a, const DiskMapEntry& b) {
  if (a.startSector != b.startSector) return a.startSector < b.startSector;
  return a.sectorCount > b.sectorCount;
}

// Gives each entry the first lane whose entries all end before it starts; the number of lanes.
int AssignLanes(std::vector<DiskMapEntry>& entries) {
  std::sort(entries.begin(), entries.end(), ByStart);
  std::vector<uint64_t> laneEnds;
  for (DiskMapEntry& e : entries) {
    std::size_t lane = 0;
    while (lane < laneEnds.size() && laneEnds[lane] > e.startSector) ++lane;
    if (lane == laneEnds.size()) laneEnds.push_back(0);
    // An entry of no length still holds its place.
    laneEnds[lane] = std::max(e.EndSector(), e.startSector == UINT64_MAX ? e.startSector : e.startSector + 1);
    e.lane = static_cast<int>(lane);
  }
  return static_cast<int>(laneEnds.size());
}

// The stretches of [0, diskSectors) that no entry covers.
std::vector<DiskMapEntry> FreeGaps(const std::vector<DiskMapEntry>& sorted, uint64_t diskSectors) {
  std::vector<DiskMapEntry> gaps;
  uint64_t covered = 0;
  auto gapUpTo = [&](uint64_t end) {
    if (end <= covered) return;
    DiskMapEntry gap;
    gap.startSector = covered;
    gap.sectorCount = end - covered;
    gaps.push_back(gap);
  };
  for (const DiskMapEntry& e : sorted) {
    gapUpTo(std::min(e.startSector, diskSectors));
    covered = std::max(covered, e.EndSector());
  }
  gapUpTo(diskSectors);
  return gaps;
}

DiskMap LayOutPositions(const DiskInfo& disk, uint64_t diskSectors) {
  DiskMap map;
  map.diskSectors = diskSectors;
  std::vector<DiskMapEntry> table, found;
  int index = 0;
  for (const PartitionInfo& p : disk.partitions) {
    DiskMapEntry e = PartitionEntry(p, index++, diskSectors);
    (e.found ? found : table).push_back(e);
  }
  // An LVM2 physical volume on the whole disk: no table, the disk is the member.
  if (table.empty() && !disk.memberId.empty() && disk.ldmDataStart == 0 && diskSectors > 0) {
    DiskMapEntry member;
    member.content = MapContent::kLvmMember;
    member.sectorCount = diskSectors;
    table.push_back(member);
  }
  map.tableLanes = AssignLanes(table);
  map.foundLanes = AssignLanes(found);
  for (std::size_t i = 0; i < table.size(); ++i)
    for (std::size_t j = i + 1; j < table.size() && table[j].startSector < table[i].EndSector(); ++j)
      if (Overlap(table[i], table[j])) table[i].overlaps = table[j].overlaps = true;
  std::vector<DiskMapEntry> gaps = FreeGaps(table, diskSectors);
  map.tableLanes = std::max(map.tableLanes, gaps.empty() ? 0 : 1);
  map.entries = std::move(table);
  map.entries.insert(map.entries.end(), gaps.begin(), gaps.end());
  std::stable_sort(map.entries.begin(), map.entries.end(), ByStart);
  map.entries.insert(map.entries.end(), found.begin(), found.end());
  uint64_t end = diskSectors;
  for (const DiskMapEntry& e : map.entries) end = std::max(end, e.EndSector());
  map.spanSectors = diskSectors == 0 ? end : std::min(end, diskSectors + diskSectors / 4);
  return map;
}

DiskMap LayOutEndToEnd(const DiskInfo& disk, uint64_t diskSectors) {
  DiskMap map;
  map.endToEnd = true;
  uint64_t at = 0;
  auto add = [&](DiskMapEntry e) {
    e.startSector = at;
    at += e.sectorCount;
    map.entries.push_back(e);
  };
  int index = 0;
  for (const LvmLogicalVolume& lv : disk.logicalVolumes) {
    DiskMapEntry e;
    e.content = lv.fsKind == FsKind::kNone ? MapContent::kUnknown : MapContent::kFileSystem;
    e.fsKind = lv.fsKind;
    e.sectorCount = lv.sizeSectors;
    e.logicalVolume = index++;
    add(e);
  }
  index = 0;
  for (const PartitionInfo& p : disk.partitions) {
    DiskMapEntry e;
    e.content = ContentOf(p);
    e.fsKind = p.fsKind;
    e.sectorCount = p.sectorCount;
    e.partition = index++;
    add(e);
  }
  map.diskSectors = std::max(diskSectors, at);
  if (at < map.diskSectors) {
    DiskMapEntry gap;
    gap.sectorCount = map.diskSectors - at;
    add(gap);
  }
  map.spanSectors = map.diskSectors;
  map.tableLanes = map.entries.empty() ? 0 : 1;
  return map;
}

// Integer widths for intervals of the given lengths that add up to width: each at least its
// minimum, the rest shared in proportion to length, by largest remainder.
std::vector<int> ShareColumns(const std::vector<uint64_t>& lengths, const std::vector<int>& minimum, int width) {
  const std::size_t n = lengths.size();
  std::vector<bool> held(n, false);  // given its minimum, out of the proportional share
  int free = width;
  long double freeLength = 0;
  for (const uint64_t l : lengths) freeLength += static_cast<long double>(l);
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t k = 0; k < n; ++k) {
      if (held[k] || minimum[k] == 0) continue;
      const long double share = freeLength > 0 ? lengths[k] * static_cast<long double>(free) / freeLength : 0;
      if (share >= minimum[k]) continue;
      held[k] = true;
      free -= minimum[k];
      freeLength -= static_cast<long double>(lengths[k]);
      changed = true;
    }
  }
  std::vector<int> widths(n, 0);
  std::vector<std::pair<long double, std::size_t>> remainders;
  int given = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (held[k]) {
      widths[k] = minimum[k];
      continue;
    }
    const long double share = freeLength > 0 ? lengths[k] * static_cast<long double>(free) / freeLength : 0;
    widths[k] = static_cast<int>(share);
    given += widths[k];
    remainders.emplace_back(share - widths[k], k);
  }
  std::stable_sort(remainders.begin(), remainders.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; given < free && !remainders.empty(); ++i, ++given) ++widths[remainders[i % remainders.size()].second];
  // Nothing shares in proportion (every interval held): the rest goes to the last one.
  if (remainders.empty() && n > 0 && free > 0) widths.back() += free;
  // Rounding of the shares may overshoot by a column: the widest interval gives it back.
  for (int total = std::accumulate(widths.begin(), widths.end(), 0); total > width && n > 0; --total)
    --*std::max_element(widths.begin(), widths.end());
  return widths;
}

}  // namespace

MapColour ColourOf(const DiskMapEntry& entry) {
  switch (entry.content) {
    case MapContent::kFree: return {226, 226, 226};
    case MapContent::kLvmMember: return {196, 78, 138};
    case MapContent::kDynamicMember: return {122, 111, 208};
    case MapContent::kUnknown: return {150, 150, 150};
    case MapContent::kFileSystem: break;
  }
  switch (entry.fsKind) {
    case FsKind::kXfs: return {52, 118, 210};
    case FsKind::kNtfs: return {38, 160, 160};
    case FsKind::kFat32: return {88, 160, 46};
    case FsKind::kFat16: return {170, 200, 60};
    case FsKind::kExfat: return {214, 168, 40};
    case FsKind::kExt2:
    case FsKind::kExt3:
    case FsKind::kExt4: return {142, 92, 196};
    case FsKind::kHfs:
    case FsKind::kHfsPlus: return {214, 112, 60};
    case FsKind::kNone: break;
  }
  return {150, 150, 150};
}

DiskMap LayOutDisk(const DiskInfo& disk, uint64_t diskSectors) {
  if (disk.kind != disk_kind::kDisk) return LayOutEndToEnd(disk, diskSectors);
  return LayOutPositions(disk, diskSectors);
}

MapFit FitMap(const DiskMap& map, int width, int minimum) {
  MapFit fit;
  fit.entries.resize(map.entries.size());
  fit.diskEndColumn = std::max(width, 0);
  const uint64_t span = map.spanSectors;
  if (span == 0 || width <= 0) return fit;

  // What each entry covers of the span; an entry of no length, or lying beyond the span,
  // still takes the sector where it stands.
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  std::vector<uint64_t> bounds{0, span, std::min(map.diskSectors, span)};
  for (const DiskMapEntry& e : map.entries) {
    const uint64_t first = std::min(e.startSector, span - 1);
    const uint64_t last = std::max(first + 1, std::min(e.EndSector(), span));
    ranges.emplace_back(first, last);
    bounds.push_back(first);
    bounds.push_back(last);
  }
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  auto boundIndex = [&](uint64_t sector) {
    return static_cast<std::size_t>(std::lower_bound(bounds.begin(), bounds.end(), sector) - bounds.begin());
  };
  std::vector<uint64_t> lengths;
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) lengths.push_back(bounds[k + 1] - bounds[k]);

  // A volume narrower than the minimum widens its longest interval to it.
  std::vector<int> wanted(lengths.size(), 0);
  int widened = 0;
  for (std::size_t i = 0; i < map.entries.size(); ++i) {
    if (!map.entries[i].IsVolume()) continue;
    const auto [first, last] = ranges[i];
    if (static_cast<long double>(last - first) * width / span >= minimum) continue;
    std::size_t longest = boundIndex(first);
    for (std::size_t k = longest; k < boundIndex(last); ++k)
      if (lengths[k] > lengths[longest]) longest = k;
    if (wanted[longest] == 0) ++widened;
    wanted[longest] = 1;
  }
  const int each = widened == 0 ? 0 : std::min(minimum, width / widened);
  for (int& w : wanted) w *= each;

  const std::vector<int> widths = ShareColumns(lengths, wanted, width);
  std::vector<int> column(bounds.size(), 0);
  std::partial_sum(widths.begin(), widths.end(), column.begin() + 1);
  for (std::size_t i = 0; i < map.entries.size(); ++i) {
    const int first = column[boundIndex(ranges[i].first)];
    fit.entries[i] = {first, column[boundIndex(ranges[i].second)] - first};
  }
  fit.diskEndColumn = column[boundIndex(std::min(map.diskSectors, span))];
  return fit;
}

}  // namespace vellumar
