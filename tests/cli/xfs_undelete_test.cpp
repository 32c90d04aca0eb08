// `--scan deleted` on kernel-filled v5 volumes with files and folders deleted by the kernel
// (undelete-v5: single files of a block folder and of a short-form folder, `rm -rf` of a tree,
// files whose blocks were then reused; live-v5 and the v4 live images: a deleted block folder
// and single files).
// The manifests say what was deleted and, for undelete-v5, which files' blocks are in use now.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/xfs_fixture.h"

namespace vellumar::test::xfs {
namespace {

class XfsUndelete : public ::testing::TestWithParam<const char*> {};

TEST_P(XfsUndelete, DeletedFilesComeBackWithTheirBytesAndNamesReusedOnesAsDamaged) {
  XFS_REQUIRE_OPTION("ls", "--scan");
  const Manifest m = LoadManifest(GetParam());
  const std::string image = Image(GetParam());
  const ToolResult ls = Vellumar(image, {}, {"ls", "/", "-r", "--scan", "deleted", "--json"});
  ASSERT_EQ(ls.status, 0) << ls.err;
  const nlohmann::json doc = nlohmann::json::parse(ls.out);
  std::map<unsigned long long, nlohmann::json> deletedByNumber;
  std::set<std::string> listedPaths;
  for (const auto& e : doc["entries"]) {
    listedPaths.insert(e["path"].get<std::string>());
    if (e["type"] == "deleted-file" || e["type"] == "deleted-folder") deletedByNumber[e["number"].get<unsigned long long>()] = e;
  }
  // The live tree is all there.
  for (const Item& i : m.entries) EXPECT_TRUE(listedPaths.contains(i.path)) << i.path;

  std::set<unsigned long long> live;
  for (const Item& i : m.entries) live.insert(i.inode);
  const nlohmann::json manifest = ReadJson(FixtureDir() / (std::string(GetParam()) + ".json"));
  std::map<unsigned long long, bool> reused;
  for (const auto& e : manifest["deleted"]) reused[e["inode"].get<unsigned long long>()] = e.value("reused", false);

  TempDir out;
  const ToolResult r =
      Vellumar(image, {}, {"recover", "/", "--scan", "deleted", "-o", out.path().string(), "--json"});
  const nlohmann::json result = nlohmann::json::parse(r.out);
  std::map<std::string, unsigned long long> damaged;
  for (const auto& d : result["damaged"]) damaged[d["path"].get<std::string>()] = d["unreadableBytes"].get<unsigned long long>();
  const auto hashes = HashTree(out.path());

  unsigned found = 0, exact = 0, named = 0, refused = 0, intact = 0;
  for (const Item& d : m.deleted) {
    if (d.type != "file" || live.contains(d.inode)) continue;  // the inode itself was taken again
    const auto it = deletedByNumber.find(d.inode);
    if (!reused[d.inode]) {
      ++intact;
      ASSERT_NE(it, deletedByNumber.end()) << d.path << " (inode " << d.inode << ") not found";
    }
    if (it == deletedByNumber.end()) continue;
    ++found;
    const nlohmann::json& l = it->second;
    const std::string path = l["path"];
    const std::string name = l["name"];
    EXPECT_EQ(l["type"], "deleted-file") << path;
    // A name is the file's own or one made of its number, never another's.
    if (!name.starts_with("文件" + std::to_string(d.inode))) {
      ++named;
      EXPECT_EQ(name, d.path.substr(d.path.rfind('/') + 1)) << path;
    }
    const auto hash = hashes.find(path);
    if (reused[d.inode]) {
      ++refused;
      EXPECT_GT(damaged[out.path().string() + path], 0u) << path << ": reused blocks recovered as whole";
      EXPECT_TRUE(hash == hashes.end() || hash->second != d.sha256) << path;
    } else {
      EXPECT_TRUE(hash != hashes.end() && hash->second == d.sha256) << path << " not recovered exactly";
      exact += hash != hashes.end() && hash->second == d.sha256;
      EXPECT_EQ(damaged.count(out.path().string() + path), 0u) << path;
    }
  }
  EXPECT_EQ(exact, intact);
  // The entries of block folders survive the delete; only short-form folders lose them.
  EXPECT_GT(named * 4, found * 3) << named << " of " << found << " named";
  EXPECT_EQ(r.status, refused == 0 ? 0 : 1) << r.err;
  std::printf("%s: %u deleted files found, %u recovered exact, %u refused as reused, %u named\n", GetParam(), found,
              exact, refused, named);
}

INSTANTIATE_TEST_SUITE_P(Volumes, XfsUndelete, ::testing::Values("undelete-v5", "live-v5", "live-v4", "live-v4-1k"), FixtureParamName);

// Single files deleted from a live block folder come back under it by name, their lengths
// estimated from the extents.
TEST(XfsUndelete, DeletedFilesOfALiveFolderKeepTheirPlace) {
  XFS_REQUIRE_OPTION("ls", "--scan");
  const ToolResult ls = Vellumar(Image("undelete-v5"), {}, {"ls", "/docs", "--scan", "deleted", "--json"});
  ASSERT_EQ(ls.status, 0) << ls.err;
  std::map<std::string, nlohmann::json> byPath;
  const nlohmann::json doc = nlohmann::json::parse(ls.out);
  for (const auto& e : doc["entries"]) byPath[e["path"].get<std::string>()] = e;
  for (const char* path : {"/docs/report-03.txt", "/docs/report-17.txt", "/docs/btree.bin"}) {
    ASSERT_TRUE(byPath.contains(path)) << path;
    EXPECT_EQ(byPath[path]["type"], "deleted-file") << path;
    EXPECT_EQ(byPath[path].value("sizeEstimated", false), true) << path;
  }
}

}  // namespace
}  // namespace vellumar::test::xfs
