// The disk map: entries, free gaps, lanes and the fit to a width, over hand-made disk records
// of the shapes that matter (an MBR with logical partitions, GPT gaps, a tiny partition, a
// damaged table whose entries overlap or reach past the disk, found volumes, a group).
#include "core/disk_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumar {
namespace {

struct Volume {
  FsKind kind;
  uint64_t start;
  uint64_t count;
  uint64_t claimed = 0;  // what the table claims, when the record was cut at the disk's end
  uint32_t found = 0;
};

DiskInfo Disk(uint64_t sectors, const std::vector<Volume>& volumes) {
  DiskInfo disk;
  disk.sizeBytes = sectors * SECTOR_SIZE;
  for (const Volume& v : volumes) {
    PartitionInfo p;
    p.fsKind = v.kind;
    p.startSector = v.start;
    p.sectorCount = v.count;
    p.claimedSectors = v.claimed;
    p.foundBySearch = v.found;
    disk.partitions.push_back(p);
  }
  return disk;
}

char Letter(const DiskMapEntry& e) {
  char c = '?';
  switch (e.fsKind) {
    case FsKind::kXfs: c = 'X'; break;
    case FsKind::kNtfs: c = 'N'; break;
    case FsKind::kFat32: c = 'F'; break;
    case FsKind::kFat16: c = 'T'; break;
    case FsKind::kExt4: c = 'E'; break;
    default: break;
  }
  if (!e.IsVolume()) c = '.';
  return e.found ? static_cast<char>(c - 'A' + 'a') : c;
}

// "F 2048+102400", with "@lane" below the bar, "!" for an overlap and ">" past the end.
std::string Entries(const DiskMap& map) {
  std::string text;
  for (const DiskMapEntry& e : map.entries) {
    if (!text.empty()) text += ", ";
    text += std::string(1, Letter(e)) + " " + std::to_string(e.startSector) + "+" + std::to_string(e.sectorCount);
    if (e.lane > 0) text += "@" + std::to_string(e.lane);
    if (e.overlaps) text += "!";
    if (e.pastEnd) text += ">";
  }
  return text;
}

// One line of letters per lane (the table's, then the found volumes'), '|' where the disk ends
// inside the bar.
std::vector<std::string> Bars(const DiskMap& map, const MapFit& fit, int width) {
  std::vector<std::string> lines(map.tableLanes + map.foundLanes, std::string(width, ' '));
  for (std::size_t i = 0; i < map.entries.size(); ++i) {
    const DiskMapEntry& e = map.entries[i];
    std::string& line = lines[e.lane + (e.found ? map.tableLanes : 0)];
    for (int c = fit.entries[i].first; c < fit.entries[i].first + fit.entries[i].count; ++c) line[c] = Letter(e);
  }
  if (fit.diskEndColumn < width)
    for (std::string& line : lines) line.insert(line.begin() + fit.diskEndColumn, '|');
  return lines;
}

struct Case {
  const char* name;
  DiskInfo disk;
  std::string entries;
  std::vector<std::string> bars;  // at 40 columns, minimum 1
};

const int kWidth = 40;

std::vector<Case> Cases() {
  return {
      {"mbr-with-logical-partitions",
       // A primary FAT32, then an extended partition whose EBRs leave 2048 sectors before each
       // logical volume: the gaps are free, too narrow to take a column.
       Disk(409600, {{FsKind::kFat32, 2048, 102400}, {FsKind::kXfs, 106496, 98304}, {FsKind::kNtfs, 206848, 202752}}),
       ". 0+2048, F 2048+102400, . 104448+2048, X 106496+98304, . 204800+2048, N 206848+202752",
       {"FFFFFFFFFFXXXXXXXXXXNNNNNNNNNNNNNNNNNNNN"}},
      {"gpt-with-gaps",
       Disk(1000000, {{FsKind::kXfs, 2048, 197952}, {FsKind::kNtfs, 400000, 200000}, {FsKind::kExt4, 800000, 199000}}),
       ". 0+2048, X 2048+197952, . 200000+200000, N 400000+200000, . 600000+200000, E 800000+199000, . 999000+1000",
       {"XXXXXXXX........NNNNNNNN........EEEEEEEE"}},
      {"tiny-partition",
       // 64 sectors of a million: less than a column to scale, one column on the map.
       Disk(1000000, {{FsKind::kXfs, 0, 900000}, {FsKind::kFat16, 900000, 64}, {FsKind::kNtfs, 900064, 99936}}),
       "X 0+900000, T 900000+64, N 900064+99936",
       {"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXTNNNN"}},
      {"overlapping-entries",
       Disk(1000000, {{FsKind::kXfs, 0, 600000}, {FsKind::kNtfs, 500000, 400000}}),
       "X 0+600000!, N 500000+400000@1!, . 900000+100000",
       {"XXXXXXXXXXXXXXXXXXXXXXXX            ....",
        "                    NNNNNNNNNNNNNNNN    "}},
      {"entries-past-the-end",
       // The second was cut at the disk's end (claimed 600000); the third starts beyond it. The
       // bar reaches a quarter past the disk at most.
       Disk(1000000, {{FsKind::kXfs, 0, 500000}, {FsKind::kNtfs, 600000, 400000, 600000}, {FsKind::kFat32, 1300000, 0, 1000}}),
       "X 0+500000, . 500000+100000, N 600000+600000>, F 1300000+1000>",
       {"XXXXXXXXXXXXXXXX...NNNNNNNNNNNN|NNNNNN  F"}},
      {"entry-at-the-end-of-64-bits",
       // A GPT entry whose start and length run past 2^64: the map ends at the last sector.
       Disk(1000000, {{FsKind::kXfs, 0, 1000000}, {FsKind::kNtfs, UINT64_MAX - 10, 0, 1000}}),
       "X 0+1000000, N 18446744073709551605+1000>",
       {"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX|        N"}},
      {"found-volumes",
       // The search found the table's XFS again, a lost NTFS in the free space and a FAT32
       // over part of that NTFS: found volumes lie below the bar, overlapping ones apart.
       Disk(1000000, {{FsKind::kXfs, 0, 400000},
                      {FsKind::kXfs, 0, 400000, 0, 2},
                      {FsKind::kNtfs, 500000, 300000, 0, 2},
                      {FsKind::kFat32, 600000, 100000, 0, 1}}),
       "X 0+400000, . 400000+600000, x 0+400000, n 500000+300000, f 600000+100000@1",
       {"XXXXXXXXXXXXXXXX........................", "xxxxxxxxxxxxxxxx    nnnnnnnnnnnn        ",
        "                        ffff            "}},
  };
}

TEST(DiskMap, LaysOutAndFitsEachShape) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const DiskMap map = LayOutDisk(c.disk, c.disk.sizeBytes / SECTOR_SIZE);
    EXPECT_EQ(Entries(map), c.entries);
    const MapFit fit = FitMap(map, kWidth, 1);
    EXPECT_EQ(Bars(map, fit, kWidth), c.bars);
    // Every volume takes a column; the entries of one lane never share one.
    for (std::size_t i = 0; i < map.entries.size(); ++i) {
      EXPECT_GE(fit.entries[i].first, 0);
      EXPECT_LE(fit.entries[i].first + fit.entries[i].count, kWidth);
      if (map.entries[i].IsVolume()) {
        EXPECT_GE(fit.entries[i].count, 1) << i;
      }
      for (std::size_t j = i + 1; j < map.entries.size(); ++j) {
        if (map.entries[i].lane != map.entries[j].lane || map.entries[i].found != map.entries[j].found) continue;
        const bool apart = fit.entries[i].first + fit.entries[i].count <= fit.entries[j].first ||
                           fit.entries[j].first + fit.entries[j].count <= fit.entries[i].first;
        EXPECT_TRUE(apart) << i << " and " << j;
      }
    }
  }
}

TEST(DiskMap, MoreVolumesThanColumnsAndEmptyDisks) {
  // A chain of 300 logical partitions of 8 sectors on a 10-column bar: to scale, no column lost.
  std::vector<Volume> many;
  for (uint64_t i = 0; i < 300; ++i) many.push_back({FsKind::kFat16, 64 + i * 16, 8});
  const DiskInfo disk = Disk(8192, many);
  const DiskMap map = LayOutDisk(disk, 8192);
  const MapFit fit = FitMap(map, 10, 1);
  int columns = 0;
  for (std::size_t i = 0; i < map.entries.size(); ++i)
    if (map.entries[i].lane == 0) columns += fit.entries[i].count;
  EXPECT_EQ(columns, 10);

  // Nothing to lay out: no entries, no columns.
  const DiskMap none = LayOutDisk(DiskInfo{}, 0);
  EXPECT_TRUE(none.entries.empty());
  EXPECT_EQ(FitMap(none, 40, 1).diskEndColumn, 40);
  // An unpartitioned disk is one free gap; an LVM2 physical volume on the whole disk is the
  // member from end to end.
  DiskInfo blank = Disk(2048, {});
  EXPECT_EQ(Entries(LayOutDisk(blank, 2048)), ". 0+2048");
  EXPECT_EQ(Bars(LayOutDisk(blank, 2048), FitMap(LayOutDisk(blank, 2048), 8, 1), 8),
            std::vector<std::string>{"........"});
  blank.memberId = "pQwd0Q-fda9-ch2U-MdN9-EPRP-Nw1t-Fsi5VL";
  const DiskMap member = LayOutDisk(blank, 2048);
  ASSERT_EQ(member.entries.size(), 1u);
  EXPECT_EQ(member.entries[0].content, MapContent::kLvmMember);
  EXPECT_EQ(member.entries[0].sectorCount, 2048u);
}

TEST(DiskMap, GroupVolumesLieEndToEnd) {
  DiskInfo group;
  group.kind = disk_kind::kLvmGroup;
  for (const auto& [sectors, kind] : {std::pair{6000, FsKind::kXfs}, std::pair{2000, FsKind::kExt4}}) {
    LvmLogicalVolume lv;
    lv.sizeSectors = sectors;
    lv.fsKind = kind;
    group.logicalVolumes.push_back(lv);
  }
  const DiskMap map = LayOutDisk(group, 10000);
  EXPECT_TRUE(map.endToEnd);
  EXPECT_EQ(Entries(map), "X 0+6000, E 6000+2000, . 8000+2000");
  EXPECT_EQ(map.entries[1].logicalVolume, 1);
  EXPECT_EQ(Bars(map, FitMap(map, 10, 1), 10), std::vector<std::string>{"XXXXXXEE.."});
  // A dynamic-disk group whose record has no size: its volumes' sizes make the bar.
  DiskInfo ldm = Disk(0, {{FsKind::kNtfs, 0, 300}, {FsKind::kNone, 0, 100}});
  ldm.kind = disk_kind::kLdmGroup;
  const DiskMap volumes = LayOutDisk(ldm, 0);
  EXPECT_EQ(Entries(volumes), "N 0+300, ? 300+100");
  EXPECT_EQ(volumes.spanSectors, 400u);
}

}  // namespace
}  // namespace vellumar
