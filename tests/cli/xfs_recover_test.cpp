// `vellumar recover` on the XFS fixtures: every file written with the SHA-256 of the original
// (sparse, fragmented, btree-mapped and preallocated files included), every link with its
// target, and nothing at the destination overwritten or written through.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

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
  ASSERT_EQ(r.status, 0) << r.err;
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

  const ToolResult r = Vellumar(Image("live-v5"), {},
                                {"recover", "/sparse/holes.bin", "/sparse/leading-hole.bin", "-o", out.path().string()});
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

}  // namespace
}  // namespace vellumar::test::xfs
