// `vellumar ls` on the XFS fixtures: the open gives exactly the tree that mkfs.xfs or the kernel
// wrote (manifest), also through a secondary superblock and inside a partition table.
#include <gtest/gtest.h>

#include <ctime>
#include <sstream>

#include "cli/xfs_fixture.h"

namespace vellumar::test::xfs {
namespace {

class XfsTree : public ::testing::TestWithParam<const char*> {};

TEST_P(XfsTree, ListsExactlyTheManifestTree) {
  XFS_REQUIRE_COMMAND("ls");
  const Manifest m = LoadManifest(GetParam());
  const std::string image = Image(GetParam());
  const auto listed = List(image, VolumeArgs(image, m), {"/", "-r"});
  ASSERT_TRUE(listed);
  ExpectListingIs(*listed, m.entries);
}

// v4 with and without ftype, v5; 1 and 4 KiB blocks; 256-, 512- and 2048-byte inodes; directory
// blocks larger than file-system blocks; 4, 8, 16 and 32 groups; btree maps, holes, unwritten
// extents and links made by the kernel (v4 inside user-mode Linux); a volume in a partition.
INSTANTIATE_TEST_SUITE_P(Fixtures, XfsTree,
                         ::testing::Values("proto-v4", "proto-v4-1k", "proto-v5", "proto-v5-1k", "proto-v5-ag32",
                                           "live-v4", "live-v4-1k", "live-v4-i2k", "live-v4-d8k", "live-v5", "part-v5"),
                         FixtureParamName);

TEST(XfsTree, ListsOneFolderWithoutItsSubfolders) {
  XFS_REQUIRE_COMMAND("ls");
  const Manifest m = LoadManifest("live-v5");
  const auto listed = List(Image("live-v5"), {}, {"/links"});
  ASSERT_TRUE(listed);
  std::vector<Item> children;
  for (const Item& i : m.entries) {
    if (i.path.starts_with("/links/")) children.push_back(i);
  }
  ExpectListingIs(*listed, children);

  const auto deep = List(Image("live-v5"), {}, {"/deep"});
  ASSERT_TRUE(deep);
  ASSERT_EQ(deep->size(), 1U);
  EXPECT_EQ(deep->front().path, "/deep/level 00");
}

// A btree directory whose root claims more records than its fork holds (xfs_db -x): the
// damage is reported, the folder stays in the tree, empty, everything else is listed, and the
// listing fails.
TEST(XfsTree, FolderWithARefusedBtreeRootStaysEmpty) {
  XFS_REQUIRE_COMMAND("ls");
  if (!HaveTool("xfs_db")) GTEST_SKIP() << "xfs_db (xfsprogs) is not installed";
  TempDir dir;
  const Manifest m = LoadManifest("live-v5");
  const std::string image = ImageCopy("live-v5", dir);
  unsigned long long bigdir = 0;
  std::vector<Item> expected;
  for (const Item& i : m.entries) {
    if (i.path == "/bigdir") bigdir = i.inode;
    if (!i.path.starts_with("/bigdir/")) expected.push_back(i);
  }
  ASSERT_NE(bigdir, 0U);
  ASSERT_LT(expected.size(), m.entries.size());
  const ToolResult damage =
      RunTool({"xfs_db", "-x", "-c", "inode " + std::to_string(bigdir), "-c", "write u3.bmbt.numrecs 5000", image});
  ASSERT_NE(damage.out.find("numrecs = 5000"), std::string::npos) << damage.out << damage.err;
  const ToolResult r = Vellumar(image, {}, {"ls", "/", "-r", "--json"});
  EXPECT_NE(r.err.find("be_bb_numrecs 大于10！"), std::string::npos) << r.err;
  const auto listed = ParseListing(r, 1);
  ASSERT_TRUE(listed);
  ExpectListingIs(*listed, expected);
}

// Modification times as xfs_db shows them (in UTC): bigtime counts on the v5 volume, legacy
// seconds on the v4 ones.
TEST(XfsTree, TimesAgreeWithXfsDb) {
  XFS_REQUIRE_COMMAND("ls");
  if (!HaveTool("xfs_db")) GTEST_SKIP() << "xfs_db (xfsprogs) is not installed";
  setenv("TZ", "UTC", 1);
  for (const char* name : {"live-v5", "live-v4", "live-v4-1k"}) {
    TempDir dir;
    const std::string image = ImageCopy(name, dir);
    const ToolResult r = Vellumar(image, {}, {"ls", "/", "-r", "--json"});
    const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r.err;
    std::vector<std::string> argv{"xfs_db", "-r"}, shown;
    for (const auto& e : doc["entries"]) {
      argv.insert(argv.end(),
                  {"-c", "inode " + std::to_string(e["number"].get<unsigned long long>()), "-c", "p core.mtime.sec"});
      shown.push_back(e["mtime"].get<std::string>());
    }
    argv.push_back(image);
    ASSERT_GT(shown.size(), 10U) << name;
    const ToolResult db = RunTool(argv);
    std::istringstream lines(db.out);
    std::size_t i = 0;
    for (std::string line; std::getline(lines, line) && i < shown.size();) {
      const auto at = line.find("core.mtime.sec = ");
      if (at == std::string::npos) continue;
      std::tm tm{};
      ASSERT_NE(strptime(line.c_str() + at + 17, "%a %b %d %H:%M:%S %Y", &tm), nullptr) << line;
      char text[32];
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
      EXPECT_EQ(shown[i], text) << name << " entry " << i;
      ++i;
    }
    EXPECT_EQ(i, shown.size()) << name << ": " << db.err;
  }
}

TEST(XfsTree, MissingPathFails) {
  XFS_REQUIRE_COMMAND("ls");
  const ToolResult r = Vellumar(Image("proto-v5"), {}, {"ls", "/no/such/folder", "--json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.err.empty());
}

// The primary superblock's magic number zeroed (what xfs_db's "write magicnum 0" does): the disk
// analysis lists the whole-disk volume through a copy, and opened so or as a region it is found
// through a copy, the search is reported, and the tree is the same, whatever the number of groups.
class XfsDamagedSuperblock : public ::testing::TestWithParam<const char*> {};

TEST_P(XfsDamagedSuperblock, OpensThroughASecondaryCopy) {
  XFS_REQUIRE_COMMAND("ls");
  const std::string name = GetParam();
  TempDir dir;
  std::string image;
  Manifest m;
  if (name.ends_with("-nosb")) {  // damaged by xfs_db when the fixtures were made
    image = Image(name);
    m = LoadManifest(name);
  } else {
    image = ImageCopy(name, dir);
    WriteAt(image, 0, std::string(4, '\0'));
    m = LoadManifest(name);
  }
  const ToolResult disks = Vellumar(image, {}, {"disks", "--json"});
  const auto doc = nlohmann::json::parse(disks.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << disks.out << disks.err;
  const auto& parts = doc["disks"][0]["partitions"];
  ASSERT_EQ(parts.size(), 1u) << disks.out;
  EXPECT_EQ(parts[0]["fs"], "SGI XFS");
  EXPECT_EQ(parts[0]["startSector"], 0);
  EXPECT_EQ(parts[0]["sectorCount"].get<uint64_t>(), std::filesystem::file_size(image) / 512);
  std::vector<std::string> region = WholeImageRegion(image);
  region.insert(region.end(), {"--vol", "0:1"});
  for (const auto& volume : {std::vector<std::string>{}, region}) {
    SCOPED_TRACE(volume.empty() ? "as listed" : "as a region");
    const ToolResult r = Vellumar(image, volume, {"ls", "-r", "--json"});
    EXPECT_NE(r.err.find("超级块信息获取开错误,搜索超级块。"), std::string::npos) << r.err;
    const auto listed = ParseListing(r);
    ASSERT_TRUE(listed);
    ExpectListingIs(*listed, m.entries);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XfsDamagedSuperblock,
                         ::testing::Values("live-v5-nosb", "live-v4-nosb", "live-v4-1k-nosb", "live-v4-i2k-nosb",
                                           "live-v4-d8k-nosb", "proto-v4", "proto-v4-1k", "proto-v5-1k",
                                           "proto-v5-ag32"),
                         FixtureParamName);

// A region whose first sector says nothing, named without a file system: opened by the engine
// that searches for its structures, as a region named xfs is.
TEST(XfsDamagedSuperblock, ARegionOfUnknownContentIsSearchedToo) {
  XFS_REQUIRE_COMMAND("ls");
  const std::string image = Image("live-v5-nosb");
  const std::vector<std::string> region{"--region", "0:" + std::to_string(fs::file_size(image) / 512), "--vol",
                                        "Region 0 on " + fs::path(image).filename().string()};
  const ToolResult r = Vellumar(image, region, {"ls", "-r", "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("超级块信息获取开错误,搜索超级块。"), std::string::npos) << r.err;
  const auto listed = ParseListing(r);
  ASSERT_TRUE(listed);
  ExpectListingIs(*listed, LoadManifest("live-v5-nosb").entries);
}

TEST(XfsDamagedSuperblock, NoCopyLeftFailsClearly) {
  XFS_REQUIRE_COMMAND("ls");
  if (!HaveTool("xfs_db")) GTEST_SKIP() << "xfs_db (xfsprogs) is not installed";
  TempDir dir;
  const std::string image = ImageCopy("proto-v5", dir);
  // Every group's superblock, where xfs_db says the groups lie.
  const ToolResult geometry = RunTool({"xfs_db", "-r", "-c", "sb 0", "-c", "p agcount agblocks blocksize", image});
  unsigned long long agcount = 0, agblocks = 0, blocksize = 0;
  ASSERT_EQ(std::sscanf(geometry.out.c_str(), "agcount = %llu agblocks = %llu blocksize = %llu", &agcount, &agblocks,
                        &blocksize),
            3)
      << geometry.out;
  for (unsigned long long ag = 0; ag < agcount; ++ag) WriteAt(image, ag * agblocks * blocksize, std::string(4, '\0'));

  const ToolResult r = Vellumar(image, WholeImageRegion(image), {"ls", "-r", "--json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.err.empty());
  EXPECT_EQ(r.out.find("\"entries\":[{"), std::string::npos) << "nothing listed";
}

}  // namespace
}  // namespace vellumar::test::xfs
