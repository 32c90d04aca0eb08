// Size statistics on a volume made by mkfs.xfs from a tree on disk, checked against the
// Part's texts and against find on the original tree; and the one-worker rule.
#include "browse/statistics.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "support/run_tool.h"
#include "xfs/xfs_test_image.h"
#include "xfs/xfs_volume.h"

namespace vellumar::test {
namespace {

namespace fs = std::filesystem;

// Writes the items as a real tree under root, for find to count.
void WriteTree(const fs::path& root, const std::vector<TreeItem>& items) {
  for (const TreeItem& item : items) {
    const fs::path p = root / item.path;
    if (item.kind == 'd') {
      fs::create_directories(p);
    } else {
      // Lets a file come before its folder in the list, or without one.
      fs::create_directories(p.parent_path());
      // The stream is a temporary that closes at the end of this statement, so the bytes are
      // written out before find looks at them.
      std::ofstream(p, std::ios::binary) << item.bytes;
    }
  }
}

// find's count of the tree at path: folders (itself included), files and their bytes.
SizeTotals FindTotals(const fs::path& path) {
  SizeTotals t;
  const ToolResult dirs = RunTool({"find", path.string(), "-type", "d"});
  // Prints one size per line, so the number of lines is the file count and their sum the bytes.
  const ToolResult files = RunTool({"find", path.string(), "-type", "f", "-printf", "%s\n"});
  EXPECT_EQ(dirs.status, 0);
  EXPECT_EQ(files.status, 0);
  std::istringstream d(dirs.out), f(files.out);
  // One line per folder, which holds only while no name in the tree contains a line break.
  for (std::string line; std::getline(d, line);) ++t.folders;
  for (std::string line; std::getline(f, line);) {
    ++t.files;
    t.bytes += std::stoull(line);
  }
  return t;
}

std::vector<TreeItem> StatisticsTree() {
  std::vector<TreeItem> items{{"empty", 'd', ""}, {"single", 'd', ""}, {"single/one.bin", 'f', std::string(1536, 'x')}};
  items.push_back({"tree", 'd', ""});
  // The four subfolders hold 5, 6, 7 and 8 files at each of two levels, so 52 in all; top.txt and
  // zero make 54. Folders are tree itself, four subs and four named deeper: 9.
  for (int a = 0; a < 4; ++a) {
    const std::string sub = "tree/sub" + std::to_string(a);
    items.push_back({sub, 'd', ""});
    items.push_back({sub + "/deeper", 'd', ""});
    for (int i = 0; i < 5 + a; ++i) {
      // Sizes differ with a and i, so a file skipped or counted twice is likely to change the byte
      // total too. The very first one is empty.
      items.push_back(
          {sub + "/f" + std::to_string(i), 'f', std::string(static_cast<std::size_t>(1000 * a + 333 * i), 'y')});
      items.push_back(
          {sub + "/deeper/g" + std::to_string(i), 'f', std::string(static_cast<std::size_t>(70000 + i), 'z')});
    }
  }
  items.push_back({"tree/top.txt", 'f', "top level file\n"});
  items.push_back({"tree/zero", 'f', ""});
  return items;
}

TEST(Statistics, TotalsAndTextsOnARealVolumeAgreeWithFind) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  const auto items = StatisticsTree();
  WriteTree(dir.path() / "original", items);
  const std::string image = MakeXfsImage(dir, "stats", items, {});
  OpenImage opened = OpenImageFile(image);
  ASSERT_TRUE(opened.view);
  RecordingMessages messages;
  CXfsVolume volume(messages);
  NullProgress progress;
  ASSERT_TRUE(volume.OpenVolume(*opened.view, progress));

  const auto paths = TreePaths(volume.rootNode);
  // Checked first, because at() below would throw on a missing path.
  ASSERT_TRUE(paths.count("empty") && paths.count("single/one.bin") && paths.count("tree"));
  const FsNode* empty = paths.at("empty");
  const FsNode* one = paths.at("single/one.bin");
  const FsNode* tree = paths.at("tree");

  // A folder counts itself, hence one folder for an empty one. A single file counts no folder, and
  // its 1536 / 1024 gives 1.5KB.
  EXPECT_EQ(StatisticsText(TotalSubtree(*empty)).Source(), "文件统计： 0B在1个文件夹中包含 0个文件");
  EXPECT_EQ(StatisticsText(TotalSubtree(*one)).Source(), "文件统计： 1.5KB在0个文件夹中包含 1个文件");

  const SizeTotals expected = FindTotals(dir.path() / "original" / "tree");
  const SizeTotals got = TotalSubtree(*tree);
  EXPECT_EQ(got.bytes, expected.bytes);
  EXPECT_EQ(got.files, expected.files);
  EXPECT_EQ(got.folders, expected.folders);
  // Fixed numbers for find's side as well, so the comparison cannot pass with both sides wrong in
  // the same way.
  EXPECT_EQ(expected.folders, 9u);
  EXPECT_EQ(expected.files, 54u);

  // The whole volume: the root counts as a folder, as find counts the original folder.
  const SizeTotals all = FindTotals(dir.path() / "original");
  const SizeTotals whole = TotalSubtree(volume.rootNode);
  EXPECT_EQ(whole.files, all.files);
  EXPECT_EQ(whole.bytes, all.bytes);
  EXPECT_EQ(whole.folders, all.folders);
}

// The first worker is held inside its computation until release is set, so the second start is
// certain to meet a running one and must be refused with a message.
TEST(Statistics, OneWorkerAtATime) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::string text;
  RecordingMessages messages;
  ASSERT_TRUE(StartStatistics(
      [&] {
        std::unique_lock lock(m);
        // The predicate also covers a worker that gets here after release was set and notified: it
        // does not wait at all.
        cv.wait(lock, [&] { return release; });
        return SizeTotals{1536, 1, 0};
      },
      [&](const SizeTotals&, const MessageText& t) { text = t.Source(); }, messages));
  EXPECT_FALSE(StartStatistics([] { return SizeTotals{}; }, [](const SizeTotals&, const MessageText&) {}, messages));
  EXPECT_TRUE(messages.Saw("正在计算，请稍后..."));
  {
    // Set under the mutex, so the change cannot fall between the worker's test of release and its
    // going to sleep, where the notification would be lost.
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  // Must come before text is read, since the callback writes it. The lambdas also hold references
  // to locals of this test, so the worker has to end before they go.
  WaitForStatistics();
  EXPECT_EQ(text, "文件统计： 1.5KB在0个文件夹中包含 1个文件");
  // Once it has ended, the next one starts.
  ASSERT_TRUE(StartStatistics([] { return SizeTotals{}; }, [&](const SizeTotals&, const MessageText& t) { text = t.Source(); },
                              messages));
  // The totals here are all zero, so the text must change from the first result; an old text would
  // show that the second callback never ran.
  WaitForStatistics();
  EXPECT_EQ(text, "文件统计： 0B在0个文件夹中包含 0个文件");
}

}  // namespace
}  // namespace vellumar::test
