// The inode sweep of `--scan lost` on sweep-v5, a kernel-filled v5 volume damaged after
// unmount: the inode of the short-form folder /cut is zeroed (its short-form, block, leaf,
// node and btree subfolders lose their names and their parent) and the only directory block
// of /blockdir is zeroed (its files lose their names, its short-form subfolder its entry).
// What the sweep must show is derived from the manifest of the tree before the damage.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/xfs_fixture.h"

namespace vellumar::test::xfs {
namespace {

const std::string kLost = "/丢失的文件";

std::string Extension(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot);
}

// The tree the sweep gives back: every item with the path it must be listed under.
std::vector<Item> ExpectedAfterSweep(const std::vector<Item>& before) {
  std::map<std::string, std::string> moved;  // old folder path → new one
  std::vector<Item> out;
  Item lost;
  lost.path = kLost;
  lost.type = "folder";
  out.push_back(lost);
  for (const Item& i : before) {
    const std::string parent = i.path.substr(0, i.path.rfind('/'));
    const std::string name = i.path.substr(i.path.rfind('/') + 1);
    Item e = i;
    if (i.path == "/cut") continue;  // its inode is gone
    if (parent == "/cut") {
      e.path = kLost + "/目录" + std::to_string(i.inode);
    } else if (parent == "/blockdir" && i.type == "folder") {
      e.path = "/blockdir/目录" + std::to_string(i.inode);
    } else if (parent == "/blockdir") {
      // The extension comes from the bytes: the fixture's names say what they hold, except
      // the ".bin" of bytes that are nothing in particular.
      const std::string ext = Extension(name);
      e.path = kLost + "/文件" + std::to_string(i.inode) + (ext == ".bin" ? "" : ext);
    } else if (const auto it = moved.find(parent); it != moved.end()) {
      e.path = it->second + "/" + name;
    }
    if (i.type == "folder") moved[i.path] = e.path;
    out.push_back(e);
  }
  return out;
}

// A copy of image whose AGIs have lost their magic: no inode btree can be found, the sweep
// reads every group's blocks as inode chunks instead.
std::string WithoutInodeBtrees(const std::string& image, const TempDir& dir) {
  const std::string copy = dir.File("no-agi.img");
  EXPECT_EQ(RunTool({"cp", "--sparse=always", image, copy}).status, 0);
  std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
  unsigned char sb[512];
  f.read(reinterpret_cast<char*>(sb), sizeof sb);
  const auto be = [&](int at, int width) {
    unsigned long long v = 0;
    for (int i = 0; i < width; ++i) v = v << 8 | sb[at + i];
    return v;
  };
  const unsigned long long blockSize = be(4, 4), agblocks = be(84, 4), agcount = be(88, 4), sectorSize = be(102, 2);
  for (unsigned long long g = 0; g < agcount; ++g) {
    f.seekp(static_cast<std::streamoff>(g * agblocks * blockSize + 2 * sectorSize));
    f.write("\0\0\0\0", 4);
  }
  EXPECT_TRUE(f.good());
  return copy;
}

TEST(XfsInodeSweep, CutOffFoldersAndNamelessFilesAreListedAndRecoveredByteExact) {
  XFS_REQUIRE_COMMAND("ls");
  XFS_REQUIRE_OPTION("ls", "--scan");
  const Manifest m = LoadManifest("sweep-v5");
  const std::vector<Item> expected = ExpectedAfterSweep(m.entries);
  // Every folder form lost its parent: short-form (with one below it), block, leaf, node, btree.
  const auto directlyBelowLost = [&](const std::string& prefix) {
    return std::count_if(expected.begin(), expected.end(), [&](const Item& i) {
      return i.path.starts_with(kLost + prefix) && i.path.find('/', kLost.size() + 1) == std::string::npos;
    });
  };
  ASSERT_EQ(directlyBelowLost("/目录"), 5);
  ASSERT_GE(directlyBelowLost("/文件"), 40);

  TempDir work;
  const std::string image = Image("sweep-v5");
  for (const std::string& source : {image, WithoutInodeBtrees(image, work)}) {
    SCOPED_TRACE(source);
    // The open reaches neither what /cut held nor the names of /blockdir.
    const auto opened = List(source, {}, {"/", "-r"});
    ASSERT_TRUE(opened);
    for (const Listed& l : *opened) {
      EXPECT_FALSE(l.path.starts_with("/cut/") || l.path.starts_with("/blockdir/")) << l.path;
    }

    const auto scanned = List(source, {}, {"/", "-r", "--scan", "lost"});
    ASSERT_TRUE(scanned);
    ExpectListingIs(*scanned, expected);

    XFS_REQUIRE_COMMAND("recover");
    TempDir out;
    const ToolResult r = Vellumar(source, {}, {"recover", "/", "--scan", "lost", "-o", out.path().string()});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectRecoveredTree(out.path(), expected, r.out);
  }
}

// Volumes whose tree reaches every inode in use get nothing from the sweep.
TEST(XfsInodeSweep, AddsNothingWhereTheTreeReachesEveryInode) {
  XFS_REQUIRE_COMMAND("ls");
  XFS_REQUIRE_OPTION("ls", "--scan");
  for (const char* name : {"proto-v5", "proto-v4"}) {
    const auto scanned = List(Image(name), {}, {"/", "-r", "--scan", "lost"});
    ASSERT_TRUE(scanned);
    ExpectListingIs(*scanned, LoadManifest(name).entries);
  }
}

}  // namespace
}  // namespace vellumar::test::xfs
