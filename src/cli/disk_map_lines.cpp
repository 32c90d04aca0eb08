/*
 * Draws a disk's layout as text for the terminal: one bracketed bar per lane, then a legend and,
 * where needed, a line naming overlapping entries. DiskMapLines lays out the disk, fits the
 * entries to the available cells, and paints each cell with a pointer to its entry. Runs of the
 * same pointer then become letters, coloured on request. Bars and legend take letters and colours
 * from the same helpers, so they stay in agreement. Those pointers lead into the local map, which
 * must live until the last line is built.
 */
#include "cli/disk_map_lines.h"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/disk_map.h"
#include "fs/probe_table.h"

namespace vellumar::cli {
namespace {

constexpr int kIndent = 2;
// Lower limit for the bar. On a very narrow terminal the lines become wider than the screen
// instead of losing the map.
constexpr int kFewestCells = 10;

// A found NTFS volume gives 'n', one from the table 'N'. ext2, ext3 and ext4 share 'E', and a file
// system without a letter of its own keeps '?'.
char Letter(const DiskMapEntry& e) {
  char c = '?';
  switch (e.content) {
    case MapContent::kFree: return '.';
    case MapContent::kLvmMember: c = 'L'; break;
    case MapContent::kDynamicMember: c = 'D'; break;
    case MapContent::kUnknown: c = '?'; break;
    case MapContent::kFileSystem:
      switch (e.fsKind) {
        case FsKind::kXfs: c = 'X'; break;
        case FsKind::kNtfs: c = 'N'; break;
        case FsKind::kFat32: c = 'F'; break;
        case FsKind::kFat16: c = 'T'; break;
        case FsKind::kExfat: c = 'A'; break;
        case FsKind::kExt2:
        case FsKind::kExt3:
        case FsKind::kExt4: c = 'E'; break;
        case FsKind::kHfs:
        case FsKind::kHfsPlus: c = 'H'; break;
        case FsKind::kNone: break;
      }
      break;
  }
  // The cast is needed because tolower is undefined for negative char values.
  return e.found ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
}

std::string ContentText(const DiskMapEntry& e) {
  switch (e.content) {
    case MapContent::kFree: return "free";
    case MapContent::kLvmMember: return "LVM";
    case MapContent::kDynamicMember: return "dynamic disk";
    case MapContent::kUnknown: return "unrecognised";
    case MapContent::kFileSystem: break;
  }
  return std::string(FsKindText(e.fsKind));
}

// Letters on the entry's colour: the nearest of the terminal's 6x6x6 colour cube, under
// black or white, whichever reads better. Free space and blanks keep the terminal's colours.
std::string Coloured(const std::string& letters, const DiskMapEntry* e) {
  if (e == nullptr || !e->IsVolume()) return letters;
  const MapColour c = ColourOf(*e);
  // Scales 0..255 to the cube's steps 0..5, rounding to the nearest: 0 gives 0, 128 gives 767 /
  // 255 = 3, and 255 gives 5.
  auto level = [](uint8_t v) { return (v * 5 + 127) / 255; };
  // The cube begins at palette index 16. Red 255, green 128, blue 0 gives 16 + 36 * 5 + 6 * 3 + 0
  // = 214.
  const int cube = 16 + 36 * level(c.red) + 6 * level(c.green) + level(c.blue);
  // Weighted brightness, with weights that add up to 1000 to stay in integers. The same colour
  // gives 76245 + 75136 = 151381, just above 150000, so its letters are black.
  const bool light = c.red * 299 + c.green * 587 + c.blue * 114 > 150 * 1000;
  return fmt::format("\033[{};48;5;{}m{}\033[0m", light ? 30 : 97, cube, letters);
}

// A negative index means the entry is not of that sort. Entries that are neither, such as free
// space, get an empty name.
std::string EntryName(const DiskInfo& disk, const DiskMapEntry& e) {
  if (e.partition >= 0) return disk.partitions[static_cast<std::size_t>(e.partition)].name;
  if (e.logicalVolume >= 0) return disk.logicalVolumes[static_cast<std::size_t>(e.logicalVolume)].name;
  return {};
}

// "X SGI XFS  N NTFS  . free …": each letter of the bar once, in the order it first appears,
// and what the marks mean.
std::string Legend(const DiskMap& map, bool colour) {
  struct Item {
    char letter;
    const DiskMapEntry* entry;
    std::vector<std::string> names;
  };
  std::vector<Item> items;
  bool found = false;
  for (const DiskMapEntry& e : map.entries) {
    found = found || e.found;
    // The letter is taken from a copy with found cleared, so that 'n' and 'N' share one legend
    // item under the capital.
    DiskMapEntry shown = e;
    shown.found = false;
    const char letter = Letter(shown);
    auto item = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.letter == letter; });
    // insert may move the vector's storage, so its returned iterator is used from here on. The
    // item points at e in the map, not at the copy, which ends with this round.
    if (item == items.end()) item = items.insert(items.end(), {letter, &e, {}});
    const std::string name = ContentText(e);
    // Different contents can share a letter; their names are collected once each and later joined
    // with "/".
    if (std::find(item->names.begin(), item->names.end(), name) == item->names.end()) item->names.push_back(name);
  }
  // Free space last, after what fills the disk.
  std::stable_partition(items.begin(), items.end(), [](const Item& i) { return i.letter != '.'; });
  std::string legend;
  for (const Item& item : items) {
    std::string names;
    for (const std::string& n : item.names) names += (names.empty() ? "" : "/") + n;
    legend += (legend.empty() ? "" : "  ") + (colour ? Coloured(std::string(1, item.letter), item.entry) : std::string(1, item.letter)) +
              " " + names;
  }
  if (found) legend += "  lower case: found by the search";
  if (map.spanSectors > map.diskSectors) legend += "  | end of the disk";
  if (map.endToEnd) legend += "  (volumes end to end)";
  return legend;
}

}  // namespace

// Returns no lines at all for a map without extent or entries, so a caller must be ready for an
// empty list.
std::vector<std::string> DiskMapLines(const DiskInfo& disk, uint64_t diskSectors, int columns, bool colour) {
  const DiskMap map = LayOutDisk(disk, diskSectors);
  if (map.spanSectors == 0 || map.entries.empty()) return {};
  const bool pastEnd = map.spanSectors > map.diskSectors;
  // Takes off the indent, the two brackets and, if entries run past the disk, the '|' mark. 80
  // columns leave 76 cells, or 75 with the mark.
  const int cells = std::max(kFewestCells, columns - kIndent - 2 - (pastEnd ? 1 : 0));
  const MapFit fit = FitMap(map, cells, 1);

  // Each cell of each lane: the entry drawn there, or none.
  std::vector<std::vector<const DiskMapEntry*>> lanes(static_cast<std::size_t>(map.tableLanes + map.foundLanes),
                                                      std::vector<const DiskMapEntry*>(cells, nullptr));
  for (std::size_t i = 0; i < map.entries.size(); ++i) {
    const DiskMapEntry& e = map.entries[i];
    // Lanes of found volumes follow those of the table: with two table lanes, a found entry in
    // lane 0 lands in row 2.
    auto& lane = lanes[static_cast<std::size_t>(e.lane + (e.found ? map.tableLanes : 0))];
    for (int c = fit.entries[i].first; c < fit.entries[i].first + fit.entries[i].count; ++c) lane[c] = &e;
  }
  std::vector<std::string> lines;
  for (const auto& lane : lanes) {
    std::string line = std::string(kIndent, ' ') + "[";
    // Runs of one entry, cut where the disk ends.
    for (int c = 0; c < cells;) {
      // The mark is an extra character between cells, not a cell itself, which is why room was set
      // aside for it above.
      if (pastEnd && c == fit.diskEndColumn) line += '|';
      const DiskMapEntry* e = lane[c];
      // Starting one past c guarantees progress, even when c is the column where the disk ends.
      // Runs compare pointers, so two neighbouring volumes with the same letter remain separate
      // runs.
      int end = c + 1;
      while (end < cells && lane[end] == e && !(pastEnd && end == fit.diskEndColumn)) ++end;
      const std::string letters(static_cast<std::size_t>(end - c), e ? Letter(*e) : ' ');
      line += colour ? Coloured(letters, e) : letters;
      c = end;
    }
    lines.push_back(line + "]");
  }
  lines.push_back(std::string(kIndent, ' ') + Legend(map, colour));
  std::string overlapping;
  for (const DiskMapEntry& e : map.entries)
    if (e.overlaps) overlapping += (overlapping.empty() ? "" : ", ") + EntryName(disk, e);
  // Entries are named here because the bars show overlaps only as separate lanes, without saying
  // which partitions are involved.
  if (!overlapping.empty()) lines.push_back(std::string(kIndent, ' ') + "overlapping entries: " + overlapping);
  return lines;
}

// A NO_COLOR that is set but empty does not turn colours off, and a missing TERM does not either.
// Whether the output is a terminal at all is not tested here.
bool TerminalColours() {
  const char* noColour = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  return (noColour == nullptr || *noColour == '\0') && (term == nullptr || std::strcmp(term, "dumb") != 0);
}

}  // namespace vellumar::cli
