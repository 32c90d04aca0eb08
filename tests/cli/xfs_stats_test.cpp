// `vellumar stats` on the XFS fixtures: the totals are those of the manifest, in byte sizes,
// every name of a hard-linked file (as find counts them), a link by its target's length, devices
// and fifos no files.
#include <gtest/gtest.h>

#include "cli/xfs_fixture.h"

namespace vellumar::test::xfs {
namespace {

// Files, bytes and folders at and below a folder of the manifest.
Totals ManifestTotals(const std::vector<Item>& items) {
  Totals t;
  for (const Item& i : items) {
    if (i.type == "folder") {
      ++t.folders;
    } else if (i.type == "file" || i.type == "symlink") {
      ++t.files;
      t.bytes += i.size;
    }
  }
  return t;
}

void ExpectStats(const std::string& image, const std::vector<std::string>& volume, const std::string& path,
                 const Totals& expected) {
  const ToolResult r = Vellumar(image, volume, {"stats", path, "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.out;
  EXPECT_EQ(doc.value("files", 0ULL), expected.files) << path;
  EXPECT_EQ(doc.value("bytes", 0ULL), expected.bytes) << path;
  EXPECT_EQ(doc.value("folders", 0ULL), expected.folders) << path;
}

class XfsStats : public ::testing::TestWithParam<const char*> {};

TEST_P(XfsStats, WholeVolumeTotalsAreTheManifests) {
  XFS_REQUIRE_COMMAND("stats");
  const Manifest m = LoadManifest(GetParam());
  const std::string image = Image(GetParam());
  Totals expected = ManifestTotals(m.entries);
  ++expected.folders;  // the root
  ExpectStats(image, VolumeArgs(image, m), "/", expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XfsStats,
                         ::testing::Values("proto-v4", "proto-v4-1k", "proto-v5", "proto-v5-1k", "proto-v5-ag32",
                                           "live-v4", "live-v4-1k", "live-v4-i2k", "live-v4-d8k", "live-v5", "part-v5"),
                         FixtureParamName);

TEST(XfsStats, FolderTotalsCountLinksAndSparseFilesByByteSize) {
  XFS_REQUIRE_COMMAND("stats");
  const Manifest m = LoadManifest("live-v5");
  for (const char* folder : {"/links", "/sparse", "/prealloc", "/btree"}) {
    ExpectStats(Image("live-v5"), {}, folder, ManifestTotals(Below(m.entries, folder)));
  }
}

}  // namespace
}  // namespace vellumar::test::xfs
