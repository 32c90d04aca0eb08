// `vellumar recover` on the XFS fixtures: every file written with the SHA-256 of the original
// (sparse, fragmented, btree-mapped and preallocated files included), every link with its
// target, and nothing at the destination overwritten or written through.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#include "cli/xfs_fixture.h"

namespace vellumar::test::xfs {
namespace {

class XfsRecover : public ::testing::TestWithParam<const char*> {};

TEST_P(XfsRecover, WritesEveryFileByteExact) {
  XFS_REQUIRE_COMMAND("recover");
  const Manifest m = LoadManifest(GetParam());
  const std::string image = Image(GetParam());
  TempDir out;
  const ToolResult r = Vellumar(image, VolumeArgs(image, m), {"recover", "/", "-o", out.path().string()});
  // Devices and pipes are not copied: each is listed as not written, and only they are.
  ExpectOnlySpecialsNotWritten(m, out.path(), r);
  ExpectRecoveredTree(out.path(), m.entries, r.out);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XfsRecover,
                         ::testing::Values("proto-v4", "proto-v4-1k", "proto-v5", "proto-v5-1k", "proto-v5-ag32",
                                           "live-v4", "live-v4-1k", "live-v4-i2k", "live-v4-d8k", "live-v5", "part-v5"),
                         FixtureParamName);

TEST(XfsRecover, NamedFolderKeepsItsNameAndHolesStayHoles) {
  XFS_REQUIRE_COMMAND("recover");
  const Manifest m = LoadManifest("live-v5");
  TempDir out;
  const ToolResult r = Vellumar(Image("live-v5"), {}, {"recover", "/sparse", "-o", out.path().string()});
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectRecoveredTree(out.path(), Below(m.entries, "/sparse"), r.out);

  // 8 MiB with 60 KB of data: the holes are not written out as zeros.
  struct stat st {};
  ASSERT_EQ(stat(out.File("sparse/holes.bin").c_str(), &st), 0);
  EXPECT_LT(static_cast<unsigned long long>(st.st_blocks) * 512, 1024ULL * 1024) << "holes were filled";
}

TEST(XfsRecover, NeverOverwritesNorWritesThroughLinks) {
  XFS_REQUIRE_COMMAND("recover");
  const Manifest m = LoadManifest("live-v5");
  TempDir out, elsewhere;
  std::ofstream(out.File("holes.bin")) << "precious";
  std::ofstream(elsewhere.File("victim.bin")) << "untouched";
  fs::create_symlink(elsewhere.File("victim.bin"), out.File("holes.bin0.bin"));
  fs::create_symlink(elsewhere.File("created-through-link.bin"), out.File("leading-hole.bin"));

  const ToolResult r = Vellumar(
      Image("live-v5"), {}, {"recover", "/sparse/holes.bin", "/sparse/leading-hole.bin", "-o", out.path().string()});
  ASSERT_EQ(r.status, 0) << r.err;

  EXPECT_EQ(ReadFile(out.File("holes.bin")), "precious");
  EXPECT_EQ(ReadFile(elsewhere.File("victim.bin")), "untouched");
  EXPECT_TRUE(fs::is_symlink(out.File("holes.bin0.bin")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere.File("created-through-link.bin"))));
  // The copies take the next free names: a.bin, a.bin0.bin, a.bin1.bin.
  std::map<std::string, std::string> sha;
  for (const Item& i : m.entries) sha[i.path] = i.sha256;
  EXPECT_EQ(Sha256(out.File("holes.bin1.bin")), sha["/sparse/holes.bin"]);
  EXPECT_EQ(Sha256(out.File("leading-hole.bin0.bin")), sha["/sparse/leading-hole.bin"]);
}

// --no-attributes: the same bytes, but every file and folder has the time it was written
// here, where the default gives each the modification time the volume records (before now).
TEST(XfsRecover, NoAttributesLeavesTheTimesOfTheVolumeBehind) {
  XFS_REQUIRE_COMMAND("recover");
  const Manifest m = LoadManifest("live-v5");
  const std::vector<Item> below = Below(m.entries, "/sparse");
  const std::time_t started = std::time(nullptr);
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    TempDir out;
    std::vector<std::string> args{"recover", "/sparse", "-o", out.path().string()};
    if (!keep) args.push_back("--no-attributes");
    const ToolResult r = Vellumar(Image("live-v5"), {}, args);
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectRecoveredTree(out.path(), below, r.out);
    for (const Item& i : below) {
      struct stat st {};
      ASSERT_EQ(lstat(out.File(i.path.substr(1)).c_str(), &st), 0) << i.path;
      if (keep) {
        EXPECT_LT(st.st_mtime, started) << i.path << ": not the volume's time";
      } else {
        EXPECT_GE(st.st_mtime, started) << i.path << ": kept the volume's time";
      }
    }
  }
}

// A copy cut short inside the second group: the files whose bytes lay past the cut are listed
// as damaged with their unreadable byte counts (exit 1), written at full size with zeros only
// where the source was missing; every other file is byte-exact.
TEST(XfsRecover, ACutCopyListsEveryDamagedFileAndWritesTheRestExact) {
  XFS_REQUIRE_COMMAND("recover");
  TempDir dir;
  const std::string image = ImageCopy("live-v5", dir);
  const std::string whole = dir.File("whole"), cut = dir.File("cut");
  ASSERT_EQ(Vellumar(image, {}, {"recover", "/", "-o", whole}).status, 0);
  fs::resize_file(image, 25ull << 20);

  const ToolResult r = Vellumar(image, {}, {"recover", "/", "-o", cut, "--json"});
  EXPECT_EQ(r.status, 1) << r.err;
  const nlohmann::json result = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_TRUE(result.is_object()) << r.out;
  EXPECT_TRUE(result.at("failed").empty()) << result.at("failed").dump();
  std::map<std::string, uint64_t> damaged;
  for (const auto& d : result.at("damaged")) damaged[d.at("path").get<std::string>()] = d.at("unreadableBytes");
  ASSERT_FALSE(damaged.empty());

  const auto wholeHashes = HashTree(whole);
  const auto cutHashes = HashTree(cut);
  for (const auto& [path, hash] : cutHashes) {
    const auto unreadable = damaged.find(cut + path);
    if (unreadable == damaged.end()) {
      EXPECT_EQ(hash, wholeHashes.at(path)) << path << " differs and is not listed as damaged";
      continue;
    }
    const std::string original = ReadFile(whole + path), copy = ReadFile(cut + path);
    ASSERT_EQ(copy.size(), original.size()) << path;
    uint64_t zeroed = 0;
    for (std::size_t i = 0; i < copy.size(); ++i) {
      if (copy[i] == original[i]) continue;
      EXPECT_EQ(copy[i], '\0') << path << " at " << i;
      ++zeroed;
    }
    EXPECT_GT(zeroed, 0u) << path;
    EXPECT_LE(zeroed, unreadable->second) << path;
    EXPECT_LE(unreadable->second, original.size()) << path;
  }
  for (const auto& [path, bytes] : damaged) EXPECT_TRUE(cutHashes.count(path.substr(cut.size()))) << path;

  // The plain output names them too, after the totals.
  const ToolResult plain = Vellumar(image, {}, {"recover", "/", "-o", dir.File("plain")});
  EXPECT_EQ(plain.status, 1);
  ASSERT_TRUE(ParseTotals(plain.out)) << plain.out;
  for (const auto& [path, bytes] : damaged) {
    const std::string line =
        "damaged: " + dir.File("plain") + path.substr(cut.size()) + ": " + std::to_string(bytes) + " bytes unreadable";
    EXPECT_NE(plain.err.find(line), std::string::npos) << line << "\n" << plain.err;
  }
}

// The lost-file scan finds entries of freed inodes (type unknown): each is listed as not
// written with its reason, and the exit status says so.
TEST(XfsRecover, EveryUnknownEntryOfTheLostScanIsListedNotWritten) {
  XFS_REQUIRE_COMMAND("recover");
  const std::string image = Image("live-v5");
  const ToolResult ls = Vellumar(image, {}, {"ls", "-r", "--scan", "lost", "--json", "/"});
  ASSERT_EQ(ls.status, 0) << ls.err;
  const nlohmann::json listing = nlohmann::json::parse(ls.out);
  std::set<std::string> unknown;
  for (const auto& e : listing.at("entries")) {
    if (e.at("type") == "unknown") unknown.insert(e.at("path").get<std::string>());
  }
  ASSERT_FALSE(unknown.empty()) << "the fixture has no freed-inode entries";

  TempDir out;
  const ToolResult r = Vellumar(image, {}, {"recover", "/", "--scan", "lost", "-o", out.path().string(), "--json"});
  EXPECT_EQ(r.status, 1) << r.err;
  const nlohmann::json result = nlohmann::json::parse(r.out);
  std::set<std::string> listed;
  for (const auto& f : result.at("failed")) {
    EXPECT_EQ(f.at("reason"), "type unknown (a freed inode or unread entry): nothing to copy");
    listed.insert(f.at("path").get<std::string>().substr(out.path().string().size()));
  }
  EXPECT_EQ(listed, unknown);
}

}  // namespace
}  // namespace vellumar::test::xfs
