// The long operations stopped after k progress reports, for k across the whole run: the open,
// the lost scan, a single save and a batch save return; what they built is part of what the
// unstopped run builds; every file they wrote is closed and holds a prefix of its data (a
// batch lets the running file finish, so there every file is whole).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "recover/batch_byte_counter.h"
#include "recover/save_node.h"
#include "support/node_tree.h"
#include "support/stop_after.h"
#include "xfs/xfs_engine.h"
#include "xfs/xfs_test_image.h"

namespace vellumar::test {
namespace {

namespace fs = std::filesystem;


std::vector<TreeItem> Tree() {
  std::mt19937 gen(7);
  auto random = [&](std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen());
    return s;
  };
  std::vector<TreeItem> items{{"big.bin", 'f', random(11u << 20)}, {"link", 'l', "big.bin"}};
  for (int d = 0; d < 6; ++d) {
    const std::string folder = "d" + std::to_string(d);
    items.push_back({folder, 'd', ""});
    for (int f = 0; f < 40; ++f) {
      items.push_back({folder + "/f" + std::to_string(f), 'f', random(static_cast<std::size_t>(f) * 997 + d)});
    }
  }
  return items;
}

// path → (is folder, size) of every node below the root.
std::map<std::string, std::pair<bool, uint64_t>> Shape(const FsNode& root) {
  std::map<std::string, std::pair<bool, uint64_t>> shape;
  for (const auto& [path, node] : TreePaths(root)) shape[path] = {node->IsFolder(), node->size};
  return shape;
}

class XfsRandomStop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveTool("mkfs.xfs")) return;
    dir_ = new TempDir;
    items_ = new std::vector<TreeItem>(Tree());
    image_ = new std::string(MakeXfsImage(*dir_, "stop", *items_, {"-d", "agcount=4"}, 100ull << 20));
  }
  static void TearDownTestSuite() {
    delete image_;
    delete items_;
    delete dir_;
    image_ = nullptr;
  }
  void SetUp() override {
    if (image_ == nullptr) GTEST_SKIP() << "mkfs.xfs missing";
    opened_ = OpenImageFile(*image_);
    ASSERT_TRUE(opened_.view);
  }

  // Saves the whole opened tree with a stop after k reports into a new folder; checks that no
  // descriptor stays open and that every file there is a prefix of its data (whole when
  // wholeFiles). cut: a batch-mode save that cuts the running files off (a single save).
  // Returns the reports counted.
  uint64_t StoppedSave(const XfsEngine& engine, int32_t batchStep, bool cut, uint64_t k, bool wholeFiles) {
    const std::string out =
        dir_->File("out-" + std::to_string(batchStep) + (cut ? "-cut-" : "-") + std::to_string(k));
    const std::size_t descriptors = OpenDescriptors();
    StopAfter progress(k);
    std::vector<ItemFailure> failures;
    BatchByteCounter counter;
    const bool saved = SaveNode(engine, engine.Root(), out, progress, batchStep, &counter, &failures, nullptr, nullptr,
                                nullptr, nullptr, SaveRules{true, cut});
    EXPECT_EQ(OpenDescriptors(), descriptors) << "k " << k << ": a file was left open";
    if (k == kNeverStop) {
      EXPECT_TRUE(saved);
    }
    for (const TreeItem& item : *items_) {
      const fs::path path = fs::path(out) / item.path;
      std::error_code ec;
      if (item.kind == 'f' && fs::is_regular_file(path, ec)) {
        const std::string bytes = ReadFile(path.string());
        const std::size_t same = static_cast<std::size_t>(
            std::mismatch(bytes.begin(), bytes.end(), item.bytes.begin(), item.bytes.end()).first - bytes.begin());
        EXPECT_EQ(same, bytes.size()) << item.path << " k " << k << ": of " << bytes.size() << " bytes written (of "
                                      << item.bytes.size() << "), the first " << same << " are the file's";
        if (wholeFiles) {
          EXPECT_EQ(bytes.size(), item.bytes.size()) << item.path << " k " << k << ": cut in a batch";
        }
      } else if (item.kind == 'd' && fs::is_directory(path, ec)) {
        continue;
      } else if (item.kind == 'l' && fs::is_symlink(path, ec)) {
        EXPECT_EQ(fs::read_symlink(path).string(), item.bytes);
      } else if (k == kNeverStop) {
        ADD_FAILURE() << item.path << " missing after the whole save";
      }
    }
    return progress.reports;
  }

  static TempDir* dir_;
  static std::vector<TreeItem>* items_;
  static std::string* image_;
  OpenImage opened_;
  NullMessages messages_;
};

TempDir* XfsRandomStop::dir_ = nullptr;
std::vector<TreeItem>* XfsRandomStop::items_ = nullptr;
std::string* XfsRandomStop::image_ = nullptr;

TEST_F(XfsRandomStop, StoppedOpenAndScanKeepPartOfTheWholeTree) {
  for (const bool scan : {false, true}) {
    // The scan runs on an opened volume; only its own reports count.
    auto run = [&](XfsEngine& engine, uint64_t k) {
      StopAfter progress(scan ? kNeverStop : k), scanProgress(k);
      const bool opened = engine.Build(ScanKind::kOpen, progress);
      if (!scan) return std::make_pair(opened, progress.reports);
      EXPECT_TRUE(opened);
      return std::make_pair(engine.Build(ScanKind::kLost, scanProgress), scanProgress.reports);
    };
    XfsEngine whole(*opened_.view, messages_);
    const auto [done, reports] = run(whole, kNeverStop);
    ASSERT_TRUE(done);
    const auto wholeShape = Shape(whole.Root());
    ASSERT_EQ(wholeShape.size(), items_->size());
    for (const uint64_t k : StopPoints(reports)) {
      XfsEngine engine(*opened_.view, messages_);
      run(engine, k);
      for (const auto& [path, node] : TreePaths(engine.Root())) {
        const auto it = wholeShape.find(path);
        ASSERT_NE(it, wholeShape.end()) << (scan ? "scan" : "open") << " k " << k << ": " << path << " not in the tree";
        EXPECT_EQ(it->second, std::make_pair(node->IsFolder(), node->size)) << path << " k " << k;
        EXPECT_NE(node->parent, nullptr) << path;
        EXPECT_EQ(engine.Volume().FindNode(node->number), node) << path << " k " << k;
      }
    }
  }
}

TEST_F(XfsRandomStop, StoppedSavesLeaveNoFileOpenAndNoFileWithForeignBytes) {
  XfsEngine engine(*opened_.view, messages_);
  NullProgress none;
  ASSERT_TRUE(engine.Build(ScanKind::kOpen, none));
  const std::pair<int32_t, bool> modes[] = {{0, false}, {65536, false}, {65536, true}};
  for (const auto& [batchStep, cut] : modes) {
    const uint64_t reports = StoppedSave(engine, batchStep, cut, kNeverStop, true);
    ASSERT_GT(reports, 3u);
    for (const uint64_t k : StopPoints(reports)) StoppedSave(engine, batchStep, cut, k, batchStep != 0 && !cut);
  }
}

}  // namespace
}  // namespace vellumar::test
