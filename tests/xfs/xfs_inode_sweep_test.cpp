// The inode sweep over the small hand-built v4 volumes of the scan fuzzer's seeds (written by
// fuzz/make-xfs-sweep-seeds.py): one inode chunk holds a folder whose parent is lost, a folder
// whose parent is the root, a file only the first folder names, a nameless JPEG and a folder
// whose parent (the first) does not name it. The inode btree that lists the chunk is sound,
// loops on itself, lists the chunk twice, or is missing; every way the sweep must give the
// same tree, and report a damaged tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "../../fuzz/xfs_fuzz_volume.h"
#include "support/node_tree.h"
#include "xfs/lost_file_type.h"
#include "xfs_test_image.h"

namespace vellumar::test {
namespace {

struct SweepCase {
  const char* seed;
  bool treeDamaged;
};

class XfsInodeSweepSeeds : public ::testing::TestWithParam<SweepCase> {};

TEST_P(XfsInodeSweepSeeds, GiveTheSameTree) {
  std::ifstream in(std::string(VELLUMAR_SOURCE_DIR) + "/fuzz/corpus/fuzz_xfs_scan/" + GetParam().seed,
                   std::ios::binary);
  const std::vector<char> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(input.size(), 17U);
  RecordingMessages messages;
  CXfsVolume volume(messages);
  fuzz::SmallGeometry(volume, false, false, 0);
  volume.superblock.sectorSize = 512;
  MemoryDevice device(fuzz::Bytes(reinterpret_cast<const uint8_t*>(input.data()) + 17, input.size() - 17));
  auto view = OpenRangeView(device, 0, device.Size());
  NullProgress progress;
  ASSERT_TRUE(volume.ScanVolume(*view, progress));

  std::vector<std::string> paths;
  for (const auto& [path, node] : TreePaths(volume.rootNode)) paths.push_back(path);
  EXPECT_EQ(paths, (std::vector<std::string>{"丢失的文件", "丢失的文件/文件34.jpg", "丢失的文件/目录32",
                                             "丢失的文件/目录32/f", "丢失的文件/目录32/目录36", "目录35"}));
  EXPECT_EQ(TreePaths(volume.rootNode).at("丢失的文件/目录32/f")->size, 10U);
  EXPECT_EQ(messages.Saw("inode 树损坏，按 inode 块查找！"), GetParam().treeDamaged);
}

INSTANTIATE_TEST_SUITE_P(Seeds, XfsInodeSweepSeeds,
                         ::testing::Values(SweepCase{"s4-sweep-btree", false}, SweepCase{"s4-sweep-overlap", false},
                                           SweepCase{"s4-sweep-loop", true}, SweepCase{"s4-sweep-chunks", true}),
                         [](const auto& info) {
                           std::string name = info.param.seed;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// The first bytes of a nameless file give its extension; text must be valid UTF-8 without
// control bytes, though the sample may cut its last character.
TEST(XfsLostFileType, ExtensionFromTheFirstBytes) {
  const struct {
    std::string bytes;
    const char* extension;
  } cases[] = {
      {"\xFF\xD8\xFF\xE0", ".jpg"},
      {"\x89PNG\r\n\x1A\n....", ".png"},
      {"%PDF-1.7", ".pdf"},
      {std::string("PK\x03\x04", 4) + "mimetype", ".zip"},
      {std::string("PK\x03\x04", 4) + "[Content_Types].xml ppt/slides", ".pptx"},
      {"line one\nline two\ttab\r\n", ".txt"},
      {"\xE6\x96\x87\xE4\xBB", ".txt"},  // "文" and a character cut by the sample's end
      {"\xC0\xAF", ""},                  // overlong encoding
      {"\xE6\x96 ", ""},                 // broken sequence
      {std::string("text\0", 5), ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GuessExtension(ByteView(c.bytes.data(), c.bytes.size())), c.extension) << c.bytes;
  }
}

}  // namespace
}  // namespace vellumar::test
