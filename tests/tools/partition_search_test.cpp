// The lost-partition search on copies of an MBR disk made by the real tools, its partition
// table zeroed and boot sectors destroyed; on a whole-disk XFS without its primary
// superblock; and on hand-placed structures whose derived sectors leave the disk.
#include "tools/partition_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/block_device.h"
#include "core/device_pool.h"
#include "core/progress.h"
#include "ntfs/ntfs_fixture.h"
#include "ntfs/record_builder.h"
#include "tools/search_fixture.h"

namespace vellumar {
namespace {
using test::PartitionTableSectors;
using test::SearchManifest;
using test::TempDir;
using test::UnpackDamaged;

// The FAT32 "FATTWO" and the XFS of the fixture, and the NTFS in front of them.
constexpr uint64_t kNtfsStart = 63;
constexpr uint64_t kFatTwoStart = 112518;
constexpr uint64_t kXfsStart = 192843;

DiskInfo DiskOf(const std::string& path) {
  DiskInfo disk;
  disk.devicePath = path;
  disk.sizeBytes = std::filesystem::file_size(path);
  disk.tracksPerCylinder = 255;
  disk.sectorsPerTrack = 63;
  return disk;
}

// A disk held in memory, adopted by pool under name.
DiskInfo MemoryDisk(DevicePool& pool, std::vector<std::byte> bytes, const std::string& name) {
  DiskInfo disk;
  disk.devicePath = name;
  disk.sizeBytes = bytes.size();
  pool.Adopt(std::make_unique<MemoryDevice>(std::move(bytes), name));
  return disk;
}

// (fs, label, start, count, how) of every record a search appended.
using Row = std::tuple<std::string, std::string, uint64_t, uint64_t, std::string>;
std::vector<Row> Rows(const DiskInfo& disk, const SearchResult& result) {
  std::vector<Row> rows;
  for (const FoundVolume& f : result.found) {
    const PartitionInfo& p = disk.partitions.at(f.partitionIndex);
    EXPECT_EQ(p.foundBySearch, 2u);
    rows.emplace_back(p.fsMarker, p.label, p.startSector, p.sectorCount, std::string(FoundHowText(f.how)));
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return std::get<2>(a) < std::get<2>(b); });
  return rows;
}

// The NTFS, FAT32 and XFS volumes of the manifest, found by how[start] or "boot sector".
std::vector<Row> Expected(const std::map<uint64_t, std::string>& how) {
  std::vector<Row> rows;
  const auto manifest = SearchManifest();
  for (const auto& v : manifest["volumes"]) {
    if (v["fs"] == "EXT4") continue;  // the search looks for NTFS, FAT and XFS only
    const uint64_t start = v["startSector"];
    const std::string fs = v["fs"];
    const auto h = how.find(start);
    rows.emplace_back(fs, v["label"], start, v["sectorCount"],
                      h != how.end()    ? h->second
                      : fs == "SGI XFS" ? "superblock"
                                        : "boot sector");
  }
  return rows;
}

TEST(PartitionSearch, EverySearchFindsEveryVolumeOfADiskWhoseTableWasZeroed) {
  TempDir dir;
  // Table and extended boot records zeroed, the first boot sector of "FATTWO" destroyed.
  const std::string image = UnpackDamaged(dir, "search/search-mbr.img.xz", {kFatTwoStart}, PartitionTableSectors());
  const auto expected = Expected({{kFatTwoStart, "backup boot sector"}});
  struct Case {
    const char* what;
    bool scan;
    SearchUnit unit;
  } cases[] = {{"geometry, cylinders", false, SearchUnit::kCylinder},
               {"geometry, heads", false, SearchUnit::kHead},
               {"geometry, every sector", false, SearchUnit::kSector},
               {"sector scan", true, SearchUnit::kCylinder}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DevicePool pool;
    DiskInfo disk = DiskOf(image);
    NullProgress progress;
    const SearchResult result = c.scan ? ScanSectors(disk, pool, 0, disk.sizeBytes / 512, progress)
                                       : SearchByGeometry(disk, pool, c.unit, 255, progress);
    ASSERT_TRUE(result.opened);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(Rows(disk, result), expected);
    EXPECT_EQ(disk.partitions.size(), expected.size());
  }
}

TEST(PartitionSearch, GeometrySearchNamesCylinderOffsetAndEntryKind) {
  TempDir dir;
  const std::string image = UnpackDamaged(dir, "search/search-mbr.img.xz", {}, PartitionTableSectors());
  DevicePool pool;
  DiskInfo disk = DiskOf(image);
  NullProgress progress;
  const SearchResult result = SearchByGeometry(disk, pool, SearchUnit::kCylinder, 255, progress);
  EXPECT_EQ(disk.cylinders, 19u);
  std::vector<std::string> lines;
  for (const FoundVolume& f : result.found) lines.push_back(f.resultLine);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"NTFS;SEARCHNTFS;0,1,1;32066;主;", "FAT32;FATONE;2,1,1;80256;逻辑;",
                                      "FAT32;FATTWO;7,1,1;80256;逻辑;", "SGI XFS;searchxfs;12,1,1;80256;逻辑;"}));
  EXPECT_EQ(disk.partitions[1].name, "Partition1");
  EXPECT_EQ(disk.partitions[1].entryKind, 2);
  EXPECT_EQ(disk.partitions[0].entryKind, 1);
}

TEST(PartitionSearch, BackupBootSectorAndSecondarySuperblockGiveTheTrueStart) {
  TempDir dir;
  // Also the NTFS boot sector and the XFS primary superblock zeroed.
  const std::string image =
      UnpackDamaged(dir, "search/search-mbr.img.xz", {kFatTwoStart, kNtfsStart, kXfsStart}, PartitionTableSectors());
  DevicePool pool;
  NullProgress progress;
  DiskInfo scanned = DiskOf(image);
  const SearchResult scan = ScanSectors(scanned, pool, 0, scanned.sizeBytes / 512, progress);
  EXPECT_EQ(Rows(scanned, scan), Expected({{kNtfsStart, "backup boot sector"},
                                           {kFatTwoStart, "backup boot sector"},
                                           {kXfsStart, "secondary superblock"}}));
  // The geometry search sees the NTFS backup at the next cylinder; no group copy of the XFS
  // lies on a cylinder start.
  DiskInfo probed = DiskOf(image);
  auto expected = Expected({{kNtfsStart, "backup boot sector"}, {kFatTwoStart, "backup boot sector"}});
  expected.pop_back();
  EXPECT_EQ(Rows(probed, SearchByGeometry(probed, pool, SearchUnit::kCylinder, 255, progress)), expected);
}

TEST(PartitionSearch, SearchingAgainListsNothingTwice) {
  TempDir dir;
  const std::string image = UnpackDamaged(dir, "search/search-mbr.img.xz", {kFatTwoStart}, PartitionTableSectors());
  DevicePool pool;
  NullProgress progress;
  DiskInfo disk = DiskOf(image);
  EXPECT_EQ(SearchByGeometry(disk, pool, SearchUnit::kCylinder, 255, progress).found.size(), 4u);
  EXPECT_TRUE(SearchByGeometry(disk, pool, SearchUnit::kHead, 255, progress).found.empty());
  EXPECT_TRUE(ScanSectors(disk, pool, 0, disk.sizeBytes / 512, progress).found.empty());
  EXPECT_EQ(disk.partitions.size(), 4u);
}

TEST(PartitionSearch, ScanOfOnePartitionsRangeFindsOnlyWhatStartsInIt) {
  TempDir dir;
  const std::string image = UnpackDamaged(dir, "search/search-mbr.img.xz", {kXfsStart}, PartitionTableSectors());
  DevicePool pool;
  NullProgress progress;
  DiskInfo disk = DiskOf(image);
  const SearchResult result = ScanSectors(disk, pool, kXfsStart, 80262, progress);
  ASSERT_EQ(result.found.size(), 1u);
  EXPECT_EQ(disk.partitions[0].startSector, kXfsStart);
  EXPECT_EQ(result.found[0].how, FoundHow::kSecondarySuperblock);
}

TEST(PartitionSearch, WholeDiskXfsWithoutPrimarySuperblockIsFoundFromItsCopies) {
  TempDir dir;
  const std::string image = UnpackDamaged(dir, "xfs/live-v4-nosb.img.xz", {});
  DevicePool pool;
  NullProgress progress;
  DiskInfo disk = DiskOf(image);
  const SearchResult result = ScanSectors(disk, pool, 0, disk.sizeBytes / 512, progress);
  ASSERT_EQ(result.found.size(), 1u);
  EXPECT_EQ(disk.partitions[0].fsMarker, "SGI XFS");
  EXPECT_EQ(disk.partitions[0].startSector, 0u);
  EXPECT_EQ(disk.partitions[0].sectorCount, disk.sizeBytes / 512);
  EXPECT_EQ(result.found[0].how, FoundHow::kSecondarySuperblock);
}

// Sectors copied out of the fixture to where the sector numbers they imply leave the disk.
TEST(PartitionSearch, DerivedSectorsOutsideTheDiskAreRefused) {
  TempDir dir;
  const std::string image = UnpackDamaged(dir, "search/search-mbr.img.xz", {});
  DevicePool source;
  const BlockDevice* fixture = source.Get(image);
  ASSERT_NE(fixture, nullptr);
  constexpr uint64_t kXfsGroupOne = kXfsStart + 5016 * 8;  // agblocks × 4 KiB blocks
  struct Case {
    const char* what;
    uint64_t from;     // first sector copied
    uint64_t length;   // sectors copied
    bool geometryToo;  // the geometry search takes a FAT32 boot sector without its FAT
  } cases[] = {
      {"XFS copy of group 1 with its AGF: the file system would start before sector 0", kXfsGroupOne, 2, true},
      {"NTFS backup boot sector whose volume would start before sector 0", kNtfsStart + 32066, 1, true},
      {"NTFS boot sector whose MFT lies beyond the disk", kNtfsStart, 1, true},
      {"FAT32 boot sector whose FAT lies beyond the disk", 32193, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::byte> bytes(64 * 512);
    std::vector<std::byte> copied = ReadBytes(*fixture, c.from * 512, c.length * 512);
    std::memcpy(bytes.data() + 10 * 512, copied.data(), copied.size());
    DevicePool pool;
    DiskInfo disk = MemoryDisk(pool, std::move(bytes), "small.img");
    disk.tracksPerCylinder = 1;
    disk.sectorsPerTrack = 10;
    NullProgress progress;
    EXPECT_TRUE(ScanSectors(disk, pool, 0, 64, progress).found.empty());
    if (!c.geometryToo) continue;
    EXPECT_TRUE(SearchByGeometry(disk, pool, SearchUnit::kSector, 1, progress).found.empty());
    EXPECT_TRUE(SearchByGeometry(disk, pool, SearchUnit::kCylinder, 1, progress).found.empty());
    EXPECT_TRUE(disk.partitions.empty());
  }
}

// Asks to stop once more than `reports` steps or positions were reported.
class StopAfter : public NullProgress {
 public:
  explicit StopAfter(int reports) : reports_(reports) {}
  void Step() override { ++steps_; }
  void SetPosition(uint64_t) override { ++steps_; }
  bool StopRequested() const override { return steps_ > reports_; }

 private:
  const int reports_;
  int steps_ = 0;
};

TEST(PartitionSearch, StopEndsTheSearchAndKeepsWhatWasFound) {
  TempDir dir;
  const std::string image = UnpackDamaged(dir, "search/search-mbr.img.xz", {}, PartitionTableSectors());
  DevicePool pool;
  DiskInfo disk = DiskOf(image);
  StopAfter geometryStop(1);  // after cylinder 0
  const SearchResult geometry = SearchByGeometry(disk, pool, SearchUnit::kCylinder, 255, geometryStop);
  EXPECT_TRUE(geometry.stopped);
  ASSERT_EQ(geometry.found.size(), 1u);  // the NTFS on cylinder 0
  StopAfter scanStop(0);                 // after block 0
  const SearchResult scan = ScanSectors(disk, pool, 0, disk.sizeBytes / 512, scanStop);
  EXPECT_TRUE(scan.stopped);
  EXPECT_TRUE(scan.found.empty());  // the NTFS of block 0 was found before
  EXPECT_EQ(disk.partitions.size(), 1u);
}

// A FAT directory's first sector: "." naming its own cluster, "..", both of size 0.
void PutDirectory(std::vector<std::byte>& disk, uint64_t sector, uint32_t cluster) {
  std::byte* d = disk.data() + sector * 512;
  std::memcpy(d, ".          ", 11);
  std::memcpy(d + 32, "..         ", 11);
  d[11] = d[43] = std::byte{0x10};
  d[20] = static_cast<std::byte>(cluster >> 16);
  d[21] = static_cast<std::byte>(cluster >> 24);
  d[26] = static_cast<std::byte>(cluster);
  d[27] = static_cast<std::byte>(cluster >> 8);
}

TEST(PartitionSearch, TwoDirectoryClustersGiveAFat16AndAFat32Volume) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint64_t, uint32_t>> directories;          // sector, cluster
    std::vector<std::tuple<std::string, uint64_t, uint32_t>> found;  // fs, start, sectors per cluster
  } cases[] = {
      {"clusters 5 and 7, 16 sectors apart", {{10000, 5}, {10016, 7}}, {{"FAT16", 9960, 8}, {"FAT32", 9960, 8}}},
      {"a cluster number above 65535: FAT32 only", {{70010, 70000}, {70011, 70001}}, {{"FAT32", 10, 1}}},
      {"three sectors per cluster", {{10000, 5}, {10006, 7}}, {}},
      {"a base before sector 0", {{100, 50}, {104, 51}}, {}},
  };
  constexpr uint64_t kSectors = 80000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::byte> bytes(kSectors * 512);
    for (const auto& [sector, cluster] : c.directories) PutDirectory(bytes, sector, cluster);
    DevicePool pool;
    DiskInfo disk = MemoryDisk(pool, std::move(bytes), "dirs.img");
    NullProgress progress;
    const SearchResult result = ScanSectors(disk, pool, 0, kSectors, progress);
    std::vector<std::tuple<std::string, uint64_t, uint32_t>> found;
    for (const FoundVolume& f : result.found) {
      const PartitionInfo& p = disk.partitions.at(f.partitionIndex);
      EXPECT_EQ(p.foundBySearch, 1u);
      EXPECT_EQ(p.sectorCount, kSectors - p.startSector);
      EXPECT_EQ(p.clusterBase, p.startSector);
      EXPECT_EQ(f.how, FoundHow::kDirectoryClusters);
      found.emplace_back(p.fsMarker, p.startSector, p.sectorsPerCluster);
    }
    EXPECT_EQ(found, c.found);
    std::set<uint64_t> sectors;
    for (const auto& d : c.directories) sectors.insert(d.first);
    EXPECT_EQ(disk.dirSectorCandidates, sectors);
    EXPECT_TRUE(ScanSectors(disk, pool, 0, kSectors, progress).found.empty()) << "a second scan";
  }
}

TEST(PartitionSearch, AVolumeInferredInAPartitionsRangeStartsInsideIt) {
  std::vector<std::byte> bytes(20000 * 512);
  PutDirectory(bytes, 10000, 5);
  PutDirectory(bytes, 10016, 7);
  DevicePool pool;
  pool.Adopt(std::make_unique<MemoryDevice>(std::move(bytes), "dirs.img"));
  NullProgress progress;
  for (const auto& [first, found] : {std::pair<uint64_t, std::size_t>{9000, 2}, {9970, 0}}) {
    SCOPED_TRACE(first);
    DiskInfo disk;
    disk.devicePath = "dirs.img";
    disk.sizeBytes = 20000 * 512;
    ASSERT_EQ(ScanSectors(disk, pool, first, 10000, progress).found.size(), found);
    for (const PartitionInfo& p : disk.partitions) {
      EXPECT_EQ(p.startSector, 9960u);
      EXPECT_EQ(p.sectorCount, first + 10000 - 9960);
    }
  }
}

// An mkntfs volume at sector 2048 of a disk: with its boot sector and the copy in its last
// sector zeroed, the sector scan finds it from its MFT and the mirror, both naming the same
// clusters; with the boot sector whole, it is listed once, by the boot sector.
TEST(PartitionSearch, MftAndMirrorGiveTheVolumeWhoseBootSectorsAreGone) {
  constexpr uint64_t kStart = 2048;
  struct Case {
    const char* fixture;
    bool bootSectorsZeroed;
    FoundHow how;
    uint32_t sectorsPerCluster;  // 0: not inferred
    uint64_t mftCluster;
  } cases[] = {
      {"ntfs-1k", true, FoundHow::kMasterFileTable, 2, 16},
      {"ntfs-4k", true, FoundHow::kMasterFileTable, 8, 4},
      {"ntfs-4k", false, FoundHow::kBootSector, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + (c.bootSectorsZeroed ? " without boot sectors" : ""));
    std::vector<std::byte> volume = test::NtfsImage(c.fixture);
    if (c.bootSectorsZeroed) {
      std::fill_n(volume.begin(), 512, std::byte{0});
      std::fill_n(volume.end() - 512, 512, std::byte{0});
    } else {
      test::PutLe(volume, 28, kStart, 4);  // hidden sectors, as mkntfs writes them into a partition
    }
    const uint64_t sectors = kStart + volume.size() / 512 + 2048;
    std::vector<std::byte> bytes(sectors * 512);
    std::copy(volume.begin(), volume.end(), bytes.begin() + kStart * 512);
    DevicePool pool;
    DiskInfo disk = MemoryDisk(pool, std::move(bytes), "ntfs.img");
    NullProgress progress;
    const SearchResult result = ScanSectors(disk, pool, 0, sectors, progress);
    ASSERT_EQ(result.found.size(), 1u);
    EXPECT_EQ(result.found[0].how, c.how);
    const PartitionInfo& p = disk.partitions.at(result.found[0].partitionIndex);
    EXPECT_EQ(p.typeByte, 7u);
    EXPECT_EQ(p.startSector, kStart);
    if (c.how == FoundHow::kMasterFileTable) {
      EXPECT_EQ(p.foundBySearch, 1u);
      EXPECT_EQ(p.sectorCount, sectors - kStart);
      EXPECT_EQ(p.sectorsPerCluster, c.sectorsPerCluster);
      EXPECT_EQ(p.mftStartSector, kStart + c.mftCluster * c.sectorsPerCluster);
    }
    EXPECT_TRUE(ScanSectors(disk, pool, 0, sectors, progress).found.empty()) << "a second scan";
  }
}

}  // namespace
}  // namespace vellumar
