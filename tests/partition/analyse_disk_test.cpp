#include "partition/analyse_disk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "fs/probe_table.h"
#include "partition_fixtures.h"

namespace vellumar {
namespace {

using test::Fs;

struct Content {
  Fs fs;
  std::string label;
};

// Cross-checks every record against the independent readers: start and size against the
// table tool, file system and label against blkid at the record's start.
void ExpectBlkidAgrees(const std::string& image, const PartitionInfo& p) {
  SCOPED_TRACE(p.name);
  auto probe = test::Blkid(image, p.startSector);
  EXPECT_EQ(p.fsKind, test::KindOfBlkid(probe)) << probe["TYPE"];
  EXPECT_EQ(p.fsMarker, FsKindText(p.fsKind));
  EXPECT_EQ(p.label, probe["LABEL"]);
}

class MbrDisk : public ::testing::Test {
 protected:
  // Primaries NTFS, exFAT (type 7), extended, XFS v5 (entry 4 after the extended one); four
  // logicals FAT32, ext4, XFS v4, FAT16.
  void SetUp() override {
    image = dir.File("mbr.img");
    test::MakeSparseFile(image, 200 * test::kMiB);
    test::Run({"sfdisk", "-q", image},
              "label: dos\nunit: sectors\n\n"
              "x1 : start=2048, size=16384, type=7\n"
              "x2 : size=16384, type=7\n"
              "x3 : size=180224, type=5\n"
              "x4 : size=32768, type=83\n"
              "x5 : size=67584, type=c\n"
              "x6 : size=32768, type=83\n"
              "x7 : size=32768, type=83\n"
              "x8 : size=32768, type=6\n");
    const std::string json = test::RunTool({"sfdisk", "--json", image}).out;
    table = nlohmann::json::parse(json)["partitiontable"]["partitions"];
    ASSERT_EQ(table.size(), 8u);
    const Content contents[] = {{Fs::kNtfs, "Windows"}, {Fs::kExfat, "Camera"}, {},
                                {Fs::kXfs5, "data5"},   {Fs::kFat32, "BACKUP"}, {Fs::kExt4, "home"},
                                {Fs::kXfs4, "data4"},   {Fs::kFat16, "OLDFAT"}};
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (i == 2) continue;
      const uint64_t start = table[i]["start"];
      const uint64_t mib = uint64_t{table[i]["size"]} * 512 / test::kMiB;
      test::CopyInto(image, start, test::MakeFs(dir, contents[i].fs, mib, contents[i].label, start));
    }
  }

  test::TempDir dir;
  std::string image;
  nlohmann::json table;
};

TEST_F(MbrDisk, PrimariesThenLogicalsAgreeWithSfdiskAndBlkid) {
  auto a = test::AnalyseImage(image);
  const auto& parts = a.disk->partitions;
  // sfdisk lists the primaries in entry order, then the logicals; the extended entry is no volume.
  std::vector<nlohmann::json> volumes;
  for (const auto& t : table)
    if (t["type"] != "5") volumes.push_back(t);
  ASSERT_EQ(parts.size(), volumes.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const PartitionInfo& p = parts[i];
    EXPECT_EQ(p.name, "Partition" + std::to_string(i));
    EXPECT_EQ(p.startSector, uint64_t{volumes[i]["start"]});
    EXPECT_EQ(p.sectorCount, uint64_t{volumes[i]["size"]});
    const std::string node = volumes[i]["node"];
    EXPECT_EQ(p.entryKind, node.back() >= '5' ? 2 : 1) << p.name;
    const int sfdiskType = std::stoi(std::string(volumes[i]["type"]), nullptr, 16);
    EXPECT_EQ(p.typeByte, sfdiskType) << p.name;  // as read, whatever the content
    ExpectBlkidAgrees(image, p);
  }
  EXPECT_EQ(parts[2].fsMarker, "SGI XFS");
  EXPECT_EQ(parts[4].fsMarker, "EXT4");  // 0x83 holding ext: the family name, not only the label
  EXPECT_EQ(parts[4].label, "home");
  EXPECT_EQ(parts[5].fsMarker, "SGI XFS");
}

// GRUB's boot code starts EB 63 90, which looks like a volume boot sector's jump; the
// partition table behind it must still be read.
TEST_F(MbrDisk, BootLoaderJumpDoesNotHideTheTable) {
  const std::string grub = dir.File("grub.img");
  test::Run({"cp", "--sparse=always", image, grub});
  test::WriteAt(grub, 0, std::string("\xEB\x63\x90\x10\x8E\xD0\xBC\x00\xB0\xB8\x00\x00", 12));
  auto a = test::AnalyseImage(grub);
  ASSERT_EQ(a.disk->partitions.size(), 7u);
  EXPECT_EQ(a.disk->partitions[0].typeByte, 7);
  EXPECT_EQ(a.disk->partitions[0].label, "Windows");
  EXPECT_EQ(a.disk->partitions[6].label, "OLDFAT");
}

// Cut after the second logical's EBR: what lies in the image is listed, the chain behind the
// end is not, and the primary beyond the end keeps its start and claimed size but holds no
// sector and no file system.
TEST_F(MbrDisk, TruncatedImageListsWhatCanBeRead) {
  test::Run({"truncate", "-s", std::to_string(120000 * 512), image});
  auto a = test::AnalyseImage(image);
  const auto& parts = a.disk->partitions;
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[0].label, "Windows");
  EXPECT_EQ(parts[2].startSector, uint64_t{table[3]["start"]});
  EXPECT_EQ(parts[2].sectorCount, 0u);
  EXPECT_EQ(parts[2].claimedSectors, uint64_t{table[3]["size"]});
  EXPECT_EQ(parts[2].fsMarker, "");
  EXPECT_EQ(parts[3].label, "BACKUP");
  EXPECT_EQ(parts[4].label, "home");
  EXPECT_EQ(parts[4].fsMarker, "EXT4");
}

std::map<std::string, std::string> SgdiskInfo(const std::string& image, int number) {
  const std::string out = test::RunTool({"sgdisk", "-i", std::to_string(number), image}).out;
  std::map<std::string, std::string> info;
  const std::regex line(R"(^([A-Za-z ]+): (.*)$)");
  std::istringstream lines(out);
  std::string l;
  std::smatch m;
  while (std::getline(lines, l))
    if (std::regex_match(l, m, line)) info[m[1]] = m[2];
  return info;
}

uint64_t LeadingNumber(const std::string& text) { return std::stoull(text); }

// A GPT with a deleted entry in the middle, an unknown type and file systems in entries of
// every kind of type GUID: identified by content, walked to the entry count.
TEST(GptDisk, EntriesAgreeWithSgdiskAndBlkid) {
  test::TempDir dir;
  const std::string image = dir.File("gpt.img");
  test::MakeSparseFile(image, 200 * test::kMiB);
  test::Run({"sgdisk",
             "-o",
             "-n",
             "1:2048:+33M",
             "-t",
             "1:0700",
             "-c",
             "1:Donn\xC3\xA9"
             "es FAT",
             "-n",
             "2:0:+8M",
             "-t",
             "2:8300",
             "-c",
             "2:gone",
             "-n",
             "3:0:+16M",
             "-t",
             "3:8300",
             "-c",
             "3:root xfs",
             "-n",
             "4:0:+16M",
             "-t",
             "4:8300",
             "-c",
             "4:home",
             "-n",
             "5:0:+4M",
             "-t",
             "5:6F1C2D3E-0000-4B4B-9A9A-123456789ABC",
             "-c",
             "5:mystery",
             "-n",
             "6:0:+4M",
             "-t",
             "6:AF00",
             "-c",
             "6:mac",
             "-n",
             "7:0:+8M",
             "-t",
             "7:0700",
             "-c",
             "7:win",
             "-n",
             "8:0:+8M",
             "-t",
             "8:0700",
             "-c",
             "8:exf",
             "-n",
             "9:0:+16M",
             "-t",
             "9:0700",
             "-c",
             "9:old xfs",
             "-n",
             "10:0:+16M",
             "-t",
             "10:8e00",
             "-c",
             "10:fat16 in lvm type",
             "-d",
             "2",
             image});
  struct Entry {
    int number;
    Content content;
    std::string name;
    uint8_t typeByte;
  };
  const Entry entries[] = {
      {1,
       {Fs::kFat32, "PHOTOS"},
       "Donn\xC3\xA9"
       "es FAT(fat)0",
       11},
      {3, {Fs::kXfs5, "root"}, "root xfs(XFS)2", 131},
      {4, {Fs::kExt4, "home"}, "homePartition2", 131},
      {5, {Fs::kHfs, ""}, "mystery", 0},
      {6, {Fs::kHfs, "Mac Disk"}, "mac", 25},
      {7, {Fs::kNtfs, "Win"}, "win(NTFS)6", 7},
      {8, {Fs::kExfat, "EXF"}, "exf(exFat)7", 5},
      {9, {Fs::kXfs4, "old"}, "old xfs(XFS)8", 131},
      {10, {Fs::kFat16, "F16"}, "fat16 in lvm type(fat)9", 6},
  };
  for (const Entry& e : entries) {
    if (e.number == 5) continue;  // left empty: passes no test
    const auto info = SgdiskInfo(image, e.number);
    const uint64_t first = LeadingNumber(info.at("First sector"));
    const uint64_t mib = (LeadingNumber(info.at("Last sector")) - first + 1) * 512 / test::kMiB;
    test::CopyInto(image, first, test::MakeFs(dir, e.content.fs, mib, e.content.label, first));
  }

  auto a = test::AnalyseImage(image);
  const auto& parts = a.disk->partitions;
  ASSERT_EQ(parts.size(), std::size(entries));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const PartitionInfo& p = parts[i];
    const Entry& e = entries[i];
    const auto info = SgdiskInfo(image, e.number);
    EXPECT_EQ(p.name, e.name);
    EXPECT_EQ(info.at("Partition name"), "'" + p.name.substr(0, p.name.find_first_of("(P")) + "'")
        << "sgdisk name of " << p.name;
    EXPECT_EQ(p.startSector, LeadingNumber(info.at("First sector")));
    EXPECT_EQ(p.sectorCount, LeadingNumber(info.at("Partition size")));
    EXPECT_EQ(p.typeByte, e.typeByte) << p.name;
    if (e.content.fs == Fs::kHfs) {
      EXPECT_EQ(p.label, e.content.label);
    } else {
      ExpectBlkidAgrees(image, p);
    }
  }
  EXPECT_EQ(parts[2].fsMarker, "EXT4");
  EXPECT_EQ(parts[4].fsName, "HFS");
  EXPECT_EQ(parts[4].hfsKind, 1u);
  EXPECT_EQ(parts[4].diskPath, image);
  EXPECT_EQ(test::Blkid(image, parts[4].startSector)["LABEL"], "Mac Disk");
}

// A volume on the whole disk, made by each tool on a plain file.
TEST(WholeDisk, VolumeAtSectorZero) {
  test::TempDir dir;
  struct Case {
    Fs fs;
    uint64_t mib;
    uint8_t typeByte;
    uint64_t sectors;  // expected sectorCount
  };
  const Case cases[] = {
      {Fs::kXfs5, 16, 131, 32768}, {Fs::kXfs4, 16, 131, 32768}, {Fs::kExt2, 16, 131, 32768},
      {Fs::kExt3, 16, 131, 32768}, {Fs::kExt4, 16, 131, 32768}, {Fs::kFat16, 16, 6, 32768},
      {Fs::kFat32, 33, 11, 67584}, {Fs::kNtfs, 8, 7, 16383},    {Fs::kExfat, 8, 5, 16384},
      {Fs::kHfs, 4, 25, 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fs));
    // Windows records a superfloppy NTFS with hidden sectors; mkntfs -p gives it some.
    const std::string image = test::MakeFs(dir, c.fs, c.mib, "Vol1", 63);
    auto a = test::AnalyseImage(image);
    ASSERT_EQ(a.disk->partitions.size(), 1u);
    const PartitionInfo& p = a.disk->partitions[0];
    EXPECT_EQ(p.name, "Partition0");
    EXPECT_EQ(p.startSector, 0u);
    EXPECT_EQ(p.typeByte, c.typeByte);
    EXPECT_EQ(p.sectorCount, c.sectors);
    if (c.fs == Fs::kHfs) {
      EXPECT_EQ(p.label, "Vol1");
      EXPECT_EQ(p.hfsKind, 1u);
      EXPECT_EQ(p.fsName, "HFS");
      EXPECT_EQ(p.diskPath, image);
    } else {
      ExpectBlkidAgrees(image, p);
    }
  }
}

// The same NTFS boot sector with hidden sectors 0 is no superfloppy NTFS (the test requires
// them); its boot code is then read as a partition table, which here holds nothing usable.
TEST(WholeDisk, NtfsWithoutHiddenSectorsIsNotTakenForNtfs) {
  test::TempDir dir;
  auto a = test::AnalyseImage(test::MakeFs(dir, Fs::kNtfs, 8, "Vol1", 0));
  for (const PartitionInfo& p : a.disk->partitions) EXPECT_NE(p.typeByte, 7);
}

// 805306368 blocks of 4 KiB on the whole disk: the record's size is the volume's, in sectors.
TEST(WholeDisk, ThreeTebibyteExt4) {
  test::TempDir dir;
  const std::string image = dir.File("big.img");
  test::MakeSparseFile(image, 3ULL << 40);
  test::Run({"mke2fs", "-q", "-F", "-t", "ext4", "-L", "vault", "-E",
             "lazy_itable_init=1,lazy_journal_init=1,nodiscard", image});
  auto a = test::AnalyseImage(image);
  ASSERT_EQ(a.disk->partitions.size(), 1u);
  EXPECT_EQ(a.disk->partitions[0].sectorCount, (3ULL << 40) / 512);
  EXPECT_EQ(a.disk->partitions[0].fsMarker, "EXT4");
  EXPECT_EQ(a.disk->partitions[0].label, "vault");
}

// A disk without the MBR signature whose second sector holds an LVM2 label (made by lvm2) is
// a member of its volume group, not a partition.
TEST(WholeDisk, LvmPhysicalVolumeIsNoPartition) {
  if (!test::HaveTool("xz")) GTEST_SKIP() << "xz is not installed";
  test::TempDir dir;
  const std::string image = dir.File("lvm-a.img");
  {
    const auto r = test::RunTool({"xz", "-dc", VELLUMAR_SOURCE_DIR "/tests/fixtures/lvm/lvm-a.img.xz"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ofstream(image, std::ios::binary) << r.out;
  }
  auto a = test::AnalyseImage(image);
  EXPECT_TRUE(a.disk->partitions.empty());
  EXPECT_FALSE(a.disk->memberId.empty());
  EXPECT_TRUE(a.list.Find([](const DiskInfo& d) { return d.kind == disk_kind::kLvmGroup; }));
}

TEST(WholeDisk, EmptyAndRandomImagesListNothing) {
  test::TempDir dir;
  const std::string empty = dir.File("empty.img");
  test::MakeSparseFile(empty, 0);
  EXPECT_TRUE(test::AnalyseImage(empty).disk->partitions.empty());
  const std::string zeros = dir.File("zeros.img");
  test::MakeSparseFile(zeros, test::kMiB);
  EXPECT_TRUE(test::AnalyseImage(zeros).disk->partitions.empty());
  const std::string noise = dir.File("noise.img");
  test::Run({"dd", "if=/dev/urandom", "of=" + noise, "bs=64K", "count=16", "status=none"});
  test::WriteAt(noise, 510, "\x11\x22");  // never the MBR signature
  EXPECT_TRUE(test::AnalyseImage(noise).disk->partitions.empty());
}

}  // namespace
}  // namespace vellumar
