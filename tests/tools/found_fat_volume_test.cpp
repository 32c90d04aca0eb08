// FAT volumes of a disk whose partition table is gone, found by the lost-partition search
// and opened through the engine seam with what the search recorded: the FAT16 (mkfs.vfat)
// and FAT32 (mkfs.vfat) images of tests/fixtures/fat placed on an MBR disk by sfdisk, then
// damaged, and their files read back byte-exact.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/block_device.h"
#include "core/device_pool.h"
#include "core/volume_view.h"
#include "fat/fat_format.h"
#include "fat/fat_test_image.h"
#include "fat/geometry.h"
#include "fs/fs_engine.h"
#include "fs/search_findings.h"
#include "fs/volume_kind.h"
#include "tools/partition_search.h"

namespace vellumar::test {
namespace {

constexpr uint64_t kFat16Start = 2048;   // fat16-s4: 32768 sectors, 4 sectors per cluster
constexpr uint64_t kFat32Start = 36864;  // fat32-s1: 81920 sectors, 1 sector per cluster
constexpr uint64_t kDiskSectors = 120832;
constexpr uint64_t kBackupBoot = fat::boot::kBackupBootSectorNumber;

const std::string kRoot = "/" + std::string(fat::kRootFolderName);

// The two fixtures in a partitioned disk image (their mkfs.vfat -C boot sectors count no
// hidden sectors, as a volume made in a file and copied onto a disk does); "" without xz.
std::string MakeDisk(const TempDir& dir) {
  const std::string disk = dir.File("disk.img");
  if (RunTool({"truncate", "-s", std::to_string(kDiskSectors * 512), disk}).status != 0) return "";
  const std::string table = "label: dos\nunit: sectors\nstart=" + std::to_string(kFat16Start) +
                            ", size=32768, type=6\nstart=" + std::to_string(kFat32Start) + ", size=81920, type=b\n";
  if (RunTool({"sfdisk", "-q", disk}, table).status != 0) return "";
  for (const auto& [name, start] : {std::pair{"fat16-s4", kFat16Start}, {"fat32-s1", kFat32Start}}) {
    const std::string packed = (FatFixtureDir() / (std::string(name) + ".img.xz")).string();
    if (RunTool({"sh", "-c", "xz -dc \"$0\" | dd of=\"$1\" bs=512 seek=\"$2\" conv=notrunc,sparse status=none", packed,
                 disk, std::to_string(start)})
            .status != 0)
      return "";
  }
  return disk;
}

void ZeroSectors(const std::string& path, const std::vector<uint64_t>& sectors) {
  for (const uint64_t s : sectors) WriteAt(path, s * 512, std::string(512, '\0'));
}

DiskInfo DiskOf(const std::string& path) {
  DiskInfo disk;
  disk.devicePath = path;
  disk.sizeBytes = kDiskSectors * 512;
  disk.tracksPerCylinder = 255;
  disk.sectorsPerTrack = 63;
  return disk;
}

// The geometry of the intact volume at start.
fat::FatGeometry IntactGeometry(const std::string& path, uint64_t start, uint64_t sectors, bool fat32) {
  auto opened = OpenReadOnly(path);
  const auto view = OpenRangeView(*opened.device, start * 512, sectors * 512);
  fat::FatGeometry g;
  EXPECT_TRUE(fat32 ? fat::ReadFatGeometry32(*view, g) : fat::ReadFatGeometry16(*view, g));
  return g;
}

// The record a search appended for a volume of kind starting at start, or null.
const PartitionInfo* Found(const DiskInfo& disk, const SearchResult& result, FsKind kind, uint64_t start) {
  for (const FoundVolume& f : result.found) {
    const PartitionInfo& p = disk.partitions.at(f.partitionIndex);
    if (p.fsKind == kind && p.startSector == start) return &p;
  }
  return nullptr;
}

// The found volume opened as the faces open it: its view, and its engine given the findings.
struct OpenedVolume {
  std::unique_ptr<VolumeView> view;
  NullMessages messages;
  std::unique_ptr<FsEngine> engine;
};

std::unique_ptr<OpenedVolume> Open(const DiskInfo& disk, const PartitionInfo& p, DevicePool& pool) {
  auto out = std::make_unique<OpenedVolume>();
  out->view = OpenPartitionView(disk, p, pool);
  if (!out->view) return out;
  out->engine = MakeEngine(EngineKindOf(p), *out->view, out->messages, FindingsOf({&disk, &p, nullptr}));
  return out;
}

std::map<std::string, std::string> ShaByContent() {
  std::map<std::string, std::string> sha;
  for (const FatManifestFile& f : FatManifest()) sha[f.content] = f.sha256;
  return sha;
}

// The table entry and every boot sector gone: the search infers each volume from its
// directory clusters (its cluster base and size) and keeps the sectors where directories
// begin; the formatted scan of the found volume reads those and brings back every file
// that was written in one piece.
TEST(FoundFatVolume, InferredFromDirectoryClustersRecoversTheFilesByteExact) {
  TempDir dir;
  const std::string image = MakeDisk(dir);
  if (image.empty()) GTEST_SKIP() << "xz, sfdisk or dd missing";
  struct Case {
    const char* what;
    FsKind kind;
    uint64_t start;
    uint64_t sectors;
  };
  const Case cases[] = {{"FAT16", FsKind::kFat16, kFat16Start, 32768}, {"FAT32", FsKind::kFat32, kFat32Start, 81920}};
  std::map<FsKind, fat::FatGeometry> intact;
  for (const Case& c : cases) intact[c.kind] = IntactGeometry(image, c.start, c.sectors, c.kind == FsKind::kFat32);
  ZeroSectors(image, {0, kFat16Start, kFat32Start, kFat32Start + kBackupBoot});

  DevicePool pool;
  DiskInfo disk = DiskOf(image);
  NullProgress progress;
  const SearchResult result = ScanSectors(disk, pool, 0, kDiskSectors, progress);
  ASSERT_TRUE(result.opened);
  const auto sha = ShaByContent();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fat::FatGeometry& g = intact[c.kind];
    const uint64_t clusterBase = c.start + g.dataStartSector - 2 * g.sectorsPerCluster;
    const PartitionInfo* p = Found(disk, result, c.kind, clusterBase);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->foundBySearch, 1u);
    EXPECT_EQ(p->sectorsPerCluster, g.sectorsPerCluster);

    const auto volume = Open(disk, *p, pool);
    ASSERT_TRUE(volume->engine);
    ASSERT_TRUE(volume->engine->Build(ScanKind::kFormatted, progress));
    std::map<std::string, std::string> read;  // name → digest, of every file below the cluster folders
    for (const auto& [path, node] : PathsOf(volume->engine->Root())) {
      if (node->IsFile()) read[node->name.str()] = Sha256Of(ReadNode(*volume->engine, *node).bytes);
    }
    for (const char* name : {"long name file.txt", "report.doc", "a.bin", "c.bin", "big.bin", "photo.jpg", "camera.jpg",
                             "中文文件名.txt", "KEEP.TXT"}) {
      ASSERT_TRUE(read.count(name)) << name;
      EXPECT_EQ(read[name], sha.at(name == std::string("KEEP.TXT") ? "README.TXT" : name)) << name;
    }

    // The same volume opened without the findings knows neither its clusters nor where its
    // directories begin.
    NullMessages messages;
    const auto blind = MakeEngine(c.kind, *volume->view, messages);
    const bool built = blind->Build(ScanKind::kFormatted, progress);
    EXPECT_TRUE(!built || !NodeAt(blind->Root(), kRoot + "/docs")) << "found without the findings";
    std::size_t exact = 0;
    if (built) {
      for (const auto& [path, node] : PathsOf(blind->Root()))
        if (node->IsFile() && node->name == "big.bin" && Sha256Of(ReadNode(*blind, *node).bytes) == sha.at("big.bin"))
          ++exact;
    }
    EXPECT_EQ(exact, 0u);
  }
}

// Only the first boot sector gone, and the volume made without a hidden-sector count: the
// every-sector search takes the backup boot sector at +6 for the volume's start, the sector
// scan (which confirms the FAT) the true start. Seen from the backup the volume still opens:
// its FAT and clusters lie as many sectors earlier as the boot sector's field at offset 50
// says. A region placed on the backup of an intact volume opens the same way.
TEST(FoundFatVolume, Fat32SeenFromItsBackupBootSectorRecoversByteExact) {
  TempDir dir;
  const std::string image = MakeDisk(dir);
  if (image.empty()) GTEST_SKIP() << "xz, sfdisk or dd missing";
  const fat::FatGeometry intact = IntactGeometry(image, kFat32Start, 81920, true);
  const std::string intactCopy = dir.File("intact.img");
  ASSERT_EQ(RunTool({"cp", "--sparse=always", image, intactCopy}).status, 0);
  ZeroSectors(image, {0, kFat32Start});

  DevicePool pool;
  NullProgress progress;
  DiskInfo bySector = DiskOf(image);
  const SearchResult sectorUnit = SearchByGeometry(bySector, pool, SearchUnit::kSector, 255, progress);
  DiskInfo byScan = DiskOf(image);
  const SearchResult scan = ScanSectors(byScan, pool, 0, kDiskSectors, progress);
  DiskInfo byRegion = DiskOf(intactCopy);
  PartitionInfo region;
  region.startSector = kFat32Start + kBackupBoot;
  region.sectorCount = 81920 - kBackupBoot;
  region.fsKind = FsKind::kFat32;
  region.typeByte = type_byte::kFat32;
  struct Case {
    const char* what;
    const DiskInfo& disk;
    const PartitionInfo* volume;
    uint64_t shift;  // sectors the volume's view starts late
  };
  const Case cases[] = {
      {"every-sector search", bySector, Found(bySector, sectorUnit, FsKind::kFat32, kFat32Start + kBackupBoot),
       kBackupBoot},
      {"sector scan", byScan, Found(byScan, scan, FsKind::kFat32, kFat32Start), 0},
      {"region on the backup of an intact volume", byRegion, &region, kBackupBoot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.volume, nullptr);
    const auto volume = Open(c.disk, *c.volume, pool);
    ASSERT_TRUE(volume->engine);
    for (const ScanKind kind : {ScanKind::kOpen, ScanKind::kDeleted}) {
      ASSERT_TRUE(volume->engine->Build(kind, progress));
      const auto* engine = dynamic_cast<const fat::FatEngine*>(volume->engine.get());
      ASSERT_NE(engine, nullptr);
      EXPECT_EQ(engine->geometry().dataStartSector, intact.dataStartSector - c.shift);
      for (const FatManifestFile& f : FatManifest()) {
        if (f.state != "live" && f.state != "fragmented") continue;
        SCOPED_TRACE(f.path);
        const FsNode* node = NodeAt(volume->engine->Root(), kRoot + f.path);
        ASSERT_NE(node, nullptr);
        const StringSink sink = ReadNode(*volume->engine, *node);
        EXPECT_EQ(sink.unreadable, 0u);
        EXPECT_EQ(Sha256Of(sink.bytes), f.sha256);
      }
    }
    // The formatted scan of the same view finds the folders at their own clusters.
    ASSERT_TRUE(volume->engine->Build(ScanKind::kFormatted, progress));
    const FsNode* docs = nullptr;
    for (const FsNode& folder : volume->engine->Root().children.front().children)
      if (NodeAt(folder, "/sub/big.bin")) docs = &folder;
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(Sha256Of(ReadNode(*volume->engine, *NodeAt(*docs, "/sub/big.bin")).bytes), ShaByContent().at("big.bin"));
  }
}

}  // namespace
}  // namespace vellumar::test
