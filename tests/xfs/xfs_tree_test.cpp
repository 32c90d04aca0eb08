// Open, tree and byte-exact delivery of every file on volumes made by mkfs.xfs from a protofile, in the
// v4 and v5 layouts and several geometries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "support/engine_read.h"
#include "xfs/xfs_engine.h"
#include "xfs_test_image.h"

namespace vellumar::test {
namespace {

// Builds one fixed list of folders, files and symlinks, has mkfs.xfs turn it into an image for
// each parameter set, and opens that image with the engine. The same list then serves as the
// expected answer: first against the node tree, for path, kind, size and number lookup, then
// against the delivered bytes. File contents are either literal or derived from fixed seeds, so
// they can be compared without being stored.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

std::vector<TreeItem> SampleTree() {
  std::vector<TreeItem> items;
  std::string deep;
  for (int i = 0; i < 40; ++i) {
    // Each folder is listed after its parent: "level0", then "level0/level1", down to level39.
    deep += (deep.empty() ? "" : "/") + std::string("level") + std::to_string(i);
    items.push_back({deep, 'd', ""});
  }
  items.push_back({deep + "/bottom.txt", 'f', "at the bottom\n"});
  items.push_back({"many", 'd', ""});
  for (int i = 0; i < 1200; ++i) {
    // The contents differ from file to file, so a name tied to the wrong inode shows up as wrong
    // bytes; file 3 holds "23757".
    items.push_back({"many/file-with-a-longer-name-" + std::to_string(i) + ".dat", 'f', std::to_string(i * 7919)});
  }
  items.push_back({std::string(255, 'n'), 'f', "long name"});
  items.push_back({"名前-ü.txt", 'f', "utf-8"});
  items.push_back({"empty", 'f', ""});
  items.push_back({"big.bin", 'f', RandomBytes(1300001, 1)});
  // The 17 extra bytes make the last block partial, so delivery has to stop at the file size and
  // not at a block boundary.
  items.push_back({"chunk.bin", 'f', RandomBytes(0x500000 + 17, 2)});
  items.push_back({"link", 'l', "big.bin"});
  // 700 bytes cannot fit inside a 256 or 512-byte inode but do fit in a 2048-byte one, so the
  // layouts cover both ways of storing a target.
  items.push_back({"longlink", 'l', std::string(700, 'x')});
  return items;
}

struct Layout {
  const char* name;
  std::vector<std::string> options;
};

class XfsTreeTest : public ::testing::TestWithParam<Layout> {};

TEST_P(XfsTreeTest, OpenListsTheTreeAndDeliversEveryFileByteExact) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  const auto items = SampleTree();
  const std::string image = MakeXfsImage(dir, "v", items, GetParam().options, 300ull << 20);
  OpenImage opened = OpenImageFile(image);
  ASSERT_TRUE(opened.view);
  RecordingMessages messages;
  XfsEngine engine(*opened.view, messages);
  NullProgress progress;
  ASSERT_TRUE(engine.Build(ScanKind::kOpen, progress));
  const CXfsVolume& volume = engine.Volume();
  EXPECT_TRUE(volume.primarySuperblock);
  // The streamed front() is evaluated only when the expectation fails, so it is never called on an
  // empty list.
  EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();

  const auto tree = TreePaths(volume.rootNode);
  // Equal counts, together with the lookup of each item below, rule out extra nodes.
  EXPECT_EQ(tree.size(), items.size());
  for (const TreeItem& item : items) {
    const auto it = tree.find(item.path);
    ASSERT_NE(it, tree.end()) << item.path;
    const FsNode& node = *it->second;
    EXPECT_EQ(node.IsFolder(), item.kind == 'd') << item.path;
    EXPECT_EQ(node.IsSymlink(), item.kind == 'l') << item.path;
    if (item.kind != 'd') {
      EXPECT_EQ(node.size, item.bytes.size()) << item.path;
    }
    // Comparing addresses checks that the inode number leads to this very node and not to a second
    // one with equal fields.
    EXPECT_EQ(volume.FindNode(node.number), &node);
  }

  const auto delivered = DeliverTree(engine, volume.rootNode);
  for (const TreeItem& item : items) {
    if (item.kind == 'd') continue;
    // at() throws for a path that was not delivered, which fails the test. A symlink's delivered
    // bytes are its target.
    const DeliveredNode& d = delivered.at(item.path);
    EXPECT_TRUE(d.result.ok) << item.path << ": " << d.result.reason;
    EXPECT_EQ(d.result.unreadableBytes, 0u) << item.path;
    EXPECT_EQ(d.bytes, item.bytes) << item.path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, XfsTreeTest,
    ::testing::Values(Layout{"v4_1k_ftype0_ag4",
                             {"-m", "crc=0", "-n", "ftype=0", "-b", "size=1024", "-i", "size=256", "-d", "agcount=4"}},
                      Layout{"v4_4k_ftype1_i512_ag8",
                             {"-m", "crc=0", "-n", "ftype=1", "-i", "size=512", "-d", "agcount=8"}},
                      Layout{"v5_4k_ag16", {"-d", "agcount=16"}},
                      Layout{"v5_1k_dir8k", {"-b", "size=1024", "-n", "size=8192", "-d", "agcount=4"}},
                      Layout{"v5_i2048_dir8k", {"-i", "size=2048", "-n", "size=8192"}},
                      Layout{"v5_1k_dir64k", {"-b", "size=1024", "-n", "size=65536"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar::test
