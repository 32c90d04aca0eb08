// `vellumar ls --scan lost` on the XFS fixtures: directory blocks that the walk from the root
// cannot reach (a deleted folder's, an orphaned folder's) give back their entries, and the
// files of an orphaned folder are recovered byte-exact.
#include <gtest/gtest.h>

#include <set>

#include "cli/xfs_fixture.h"

namespace vellumar::test::xfs {
namespace {

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

class XfsDeletedFolder : public ::testing::TestWithParam<const char*> {};

TEST_P(XfsDeletedFolder, ScanFindsItsEntries) {
  XFS_REQUIRE_COMMAND("ls");
  XFS_REQUIRE_OPTION("ls", "--scan");
  const Manifest m = LoadManifest(GetParam());
  const auto listed = List(Image(GetParam()), {}, {"/", "-r", "--scan", "lost"});
  ASSERT_TRUE(listed);
  std::set<std::string> names;
  for (const Listed& l : *listed) names.insert(l.name);
  // The entries of /gone's block directory; what lived only in inodes (the short-form /gone/sub)
  // has no block to be found in.
  unsigned checked = 0;
  for (const Item& i : m.deleted) {
    if (i.path.starts_with("/gone/") && i.path.rfind('/') == 5) {
      EXPECT_TRUE(names.contains(BaseName(i.path))) << i.path << " not found by the scan";
      ++checked;
    }
  }
  // 60 files and /gone/sub, more where large inodes held more entries in short form.
  EXPECT_GE(checked, 61U) << "the manifest's record of /gone";
}

// "XD2B" blocks (v4; of 8 KiB in live-v4-1k and live-v4-d8k) and "XDB3" blocks (v5).
INSTANTIATE_TEST_SUITE_P(Fixtures, XfsDeletedFolder,
                         ::testing::Values("live-v4", "live-v4-1k", "live-v4-i2k", "live-v4-d8k", "live-v5"),
                         FixtureParamName);

TEST(XfsLostScan, OrphanedFolderIsHiddenFromTheOpenAndRecoveredFromTheScan) {
  XFS_REQUIRE_COMMAND("ls");
  XFS_REQUIRE_OPTION("ls", "--scan");
  const Manifest m = LoadManifest("orphan-v5");
  const std::string image = Image("orphan-v5");
  const std::vector<Item> orphaned = Below(m.entries, "/block");

  // The open: everything but the folder whose entry points at inode 0.
  const auto opened = List(image, {}, {"/", "-r"});
  ASSERT_TRUE(opened);
  std::vector<Listed> rest;
  for (const Listed& l : *opened) {
    if (l.path == "/block") {
      EXPECT_NE(l.type, "folder") << "an entry naming inode 0 is no folder";
    } else {
      rest.push_back(l);
    }
  }
  std::vector<Item> reachable;
  for (const Item& i : m.entries) {
    if (i.path != "/block" && !i.path.starts_with("/block/")) reachable.push_back(i);
  }
  ExpectListingIs(rest, reachable);

  // The scan: the folder's block gives every file, with its byte size.
  const auto scanned = List(image, {}, {"/", "-r", "--scan", "lost"});
  ASSERT_TRUE(scanned);
  std::vector<std::string> paths;
  for (const Item& i : orphaned) {
    if (i.type != "file") continue;
    const auto found = std::find_if(scanned->begin(), scanned->end(),
                                    [&](const Listed& l) { return l.name == BaseName(i.path) && l.size == i.size; });
    if (found == scanned->end()) {
      ADD_FAILURE() << i.path << " (" << i.size << " bytes) not found by the scan";
    } else {
      paths.push_back(found->path);
    }
  }
  ASSERT_EQ(paths.size(), 40U);

  XFS_REQUIRE_COMMAND("recover");
  TempDir out;
  std::vector<std::string> command{"recover"};
  command.insert(command.end(), paths.begin(), paths.end());
  command.insert(command.end(), {"--scan", "lost", "-o", out.path().string()});
  const ToolResult r = Vellumar(image, {}, command);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const Item& i : orphaned) {
    if (i.type == "file") {
      EXPECT_EQ(Sha256(out.File(BaseName(i.path))), i.sha256) << i.path;
    }
  }
}

}  // namespace
}  // namespace vellumar::test::xfs
