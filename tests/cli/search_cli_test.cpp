// `vellumar search` on a copy of the search fixture whose partition table was zeroed: the
// JSON of both searches, the plain lines, a partition's range, and the failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli_run.h"
#include "tools/search_fixture.h"

namespace vellumar {
namespace {
using test::PartitionTableSectors;
using test::RunVellumar;
using test::TempDir;
using test::ToolResult;
using test::UnpackDamaged;

constexpr uint64_t kFatTwoStart = 112518;
constexpr uint64_t kXfsStart = 192843;

nlohmann::json FoundJson(const std::vector<std::string>& args) {
  const ToolResult r = RunVellumar(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return nlohmann::json::parse(r.out, nullptr, false);
}

TEST(SearchCli, BothSearchesListEveryVolumeOnceAsJson) {
  TempDir dir;
  const std::string image =
      UnpackDamaged(dir, "search/search-mbr.img.xz", {kFatTwoStart, kXfsStart}, PartitionTableSectors());
  const auto sectors = FoundJson({"-i", image, "search", "--sectors", "--json", "--quiet"});
  ASSERT_TRUE(sectors.is_object()) << sectors;
  const nlohmann::json expected = nlohmann::json::parse(R"({"found":[
    {"startSector":63,"sectorCount":32066,"fs":"NTFS","label":"SEARCHNTFS","how":"boot sector"},
    {"startSector":32193,"sectorCount":80256,"fs":"FAT32","label":"FATONE","how":"boot sector"},
    {"startSector":112518,"sectorCount":80256,"fs":"FAT32","label":"FATTWO","how":"backup boot sector"},
    {"startSector":192843,"sectorCount":80256,"fs":"SGI XFS","label":"searchxfs","how":"secondary superblock"}]})");
  EXPECT_EQ(sectors, expected);
  // The cylinder search cannot see the XFS without its primary superblock: no group copy lies
  // on a cylinder start.
  auto geometry = expected;
  geometry["found"].erase(3);
  EXPECT_EQ(FoundJson({"-i", image, "search", "--heads", "255", "--json"}), geometry);
}

TEST(SearchCli, PlainLinesNameEachVolumeAndHowItWasFound) {
  TempDir dir;
  const std::string image = UnpackDamaged(dir, "search/search-mbr.img.xz", {kFatTwoStart}, PartitionTableSectors());
  const ToolResult r = RunVellumar({"-i", image, "search", "--unit", "head"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Partition2   FAT32    FATTWO       start       112518  count        80256    39.2 MB  by its "
                       "backup boot sector\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("4 volumes found\n"), std::string::npos) << r.out;
}

TEST(SearchCli, SectorScanOfOneVolumesRange) {
  TempDir dir;
  // The table stays: --vol names its XFS entry, whose primary superblock is gone.
  const std::string image = UnpackDamaged(dir, "search/search-mbr.img.xz", {kXfsStart});
  const auto found = FoundJson({"-i", image, "--vol", "Partition3", "search", "--sectors", "--json"});
  ASSERT_EQ(found["found"].size(), 1u) << found;
  EXPECT_EQ(found["found"][0]["startSector"], kXfsStart);
  EXPECT_EQ(found["found"][0]["how"], "secondary superblock");
}

// --find-lost adds what the search finds to the disk: a FAT32 whose table entry and primary
// boot sector are gone, and an XFS without its primary superblock, are recovered from the
// found volumes with the files of the intact disk, byte for byte.
TEST(SearchCli, FoundVolumesAreOpenedLikePartitions) {
  TempDir dir, intact;
  const std::string image =
      UnpackDamaged(dir, "search/search-mbr.img.xz", {kFatTwoStart, kXfsStart}, PartitionTableSectors());
  const std::string whole = UnpackDamaged(intact, "search/search-mbr.img.xz", {});
  const ToolResult listed = RunVellumar({"-i", image, "--find-lost", "sectors", "--quiet", "disks", "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const auto partitions = nlohmann::json::parse(listed.out)["disks"][0]["partitions"];
  const struct {
    uint64_t start;
    const char* intactVolume;
  } volumes[] = {{kFatTwoStart, "Partition2"}, {kXfsStart, "Partition3"}};
  for (const auto& v : volumes) {
    SCOPED_TRACE(v.start);
    std::string index;
    for (const auto& p : partitions)
      if (p["startSector"] == v.start) index = "0:" + std::to_string(p["index"].get<int>());
    ASSERT_FALSE(index.empty()) << listed.out;
    const std::string found = dir.File("found" + std::to_string(v.start));
    const std::string original = intact.File("original" + std::to_string(v.start));
    const ToolResult r =
        RunVellumar({"-i", image, "--find-lost", "sectors", "--quiet", "--vol", index, "recover", "/", "-o", found});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(RunVellumar({"-i", whole, "--vol", v.intactVolume, "recover", "/", "-o", original}).status, 0);
    EXPECT_EQ(test::RunTool({"diff", "-r", found, original}).status, 0) << "the found volume's files differ";
  }
}

// A FAT16 volume whose table entry and only boot sector are gone is inferred from its two FATs
// and from its directory clusters (the records start where the hints put them); --find-lost
// hands what the search recorded to the formatted scan, which recovers the volume's files from
// either record (each one a file of the fixture, byte for byte).
TEST(SearchCli, AnInferredVolumeIsScannedWithWhatTheSearchRecorded) {
  TempDir dir;
  const std::string disk = dir.File("disk.img");
  ASSERT_EQ(test::RunTool({"truncate", "-s", std::to_string(40960 * 512), disk}).status, 0);
  ASSERT_EQ(test::RunTool({"sfdisk", "-q", disk}, "label: dos\nunit: sectors\nstart=2048, size=32768, type=6\n").status,
            0);
  const std::string fixture = std::string(VELLUMAR_SOURCE_DIR) + "/tests/fixtures/fat/fat16-s4.img.xz";
  ASSERT_EQ(test::RunTool(
                {"sh", "-c", "xz -dc \"$0\" | dd of=\"$1\" bs=512 seek=2048 conv=notrunc status=none", fixture, disk})
                .status,
            0);
  for (const uint64_t s : {0, 2048}) test::WriteAt(disk, s * 512, std::string(512, '\0'));
  std::ifstream in(std::string(VELLUMAR_SOURCE_DIR) + "/tests/fixtures/fat/fat-manifest.json");
  const nlohmann::json manifest = nlohmann::json::parse(in);
  std::set<std::string> originals;
  for (const auto& f : manifest["files"]) originals.insert(f["sha256"].get<std::string>());

  const auto found = FoundJson({"-i", disk, "search", "--sectors", "--json", "--quiet"});
  for (const char* how : {"file allocation tables", "directory clusters"}) {
    SCOPED_TRACE(how);
    int index = -1;
    for (std::size_t i = 0; i < found["found"].size(); ++i)
      if (found["found"][i]["how"] == how && found["found"][i]["fs"] == "FAT16") index = static_cast<int>(i);
    ASSERT_GE(index, 0) << found;
    const std::string out = dir.File(std::string("out-") + how);
    RunVellumar({"-i", disk, "--find-lost", "sectors", "--quiet", "--vol", "0:" + std::to_string(index), "recover", "/",
                 "--scan", "formatted", "-o", out});
    unsigned exact = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(out))
      if (e.is_regular_file() && e.file_size() > 0 && originals.count(test::Sha256(e.path().string()))) ++exact;
    EXPECT_GE(exact, 9u) << "files of the fixture recovered from the inferred volume";
  }
}

// A healthy disk (the sample: FAT32, XFS and NTFS with folders) gives no inferred volume: the
// hints met inside a recognised volume are that volume's.
TEST(SearchCli, HintsInsideARecognisedVolumeInferNothing) {
  const auto found = FoundJson({"-i", test::SampleImage("sample.img"), "search", "--sectors", "--json", "--quiet"});
  for (const auto& f : found["found"]) {
    EXPECT_NE(f["how"], "directory clusters") << f;
    EXPECT_NE(f["how"], "file allocation tables") << f;
    EXPECT_NE(f["how"], "master file table") << f;
  }
}

TEST(SearchCli, FailuresAndWrongUsage) {
  TempDir dir;
  const std::string image = UnpackDamaged(dir, "search/search-mbr.img.xz", {});
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {"nothing in the range", {"-i", image, "--vol", "Partition4", "search", "--sectors"}, 1, "no lost volume found"},
      {"--vol without --sectors", {"-i", image, "--vol", "Partition3", "search"}, 2, "give --sectors too"},
      {"no disk", {"search"}, 2, "search needs a disk"},
      {"--find-lost without a disk", {"--find-lost", "sectors", "disks"}, 2, "--find-lost needs a disk"},
      {"--find-lost of no mode", {"-i", image, "--find-lost", "deep", "disks"}, 2, ""},
      {"unknown unit", {"-i", image, "search", "--unit", "track"}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolResult r = RunVellumar(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace vellumar
