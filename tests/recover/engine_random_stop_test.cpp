// The FAT and NTFS engines stopped after k progress reports, for k across the whole run, on
// images made by mkfs.vfat and mkntfs (tests/fixtures): every build (the open and each scan
// the engine offers) returns with part of the tree the unstopped build gives; a single save
// and a batch save of the whole tree return, leave no file open, and every file they wrote
// holds a prefix of what the unstopped save wrote there (a batch lets the running file
// finish, so there every file is whole).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/volume_view.h"
#include "fs/fs_engine.h"
#include "recover/batch_byte_counter.h"
#include "recover/save_node.h"
#include "support/node_tree.h"
#include "support/run_tool.h"
#include "support/stop_after.h"
#include "support/temp_dir.h"

namespace vellumar::test {
namespace {

namespace fs = std::filesystem;


// path → file bytes of every regular file below folder.
std::map<std::string, std::string> Written(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec))
    if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadFile(e.path().string());
  return files;
}

struct Fixture {
  const char* name;
  const char* file;  // below tests/fixtures: a bare volume
  FsKind kind;
};

class EngineRandomStop : public ::testing::TestWithParam<Fixture> {
 protected:
  void SetUp() override {
    const ToolResult r =
        RunTool({"xz", "-dc", std::string(VELLUMAR_SOURCE_DIR) + "/tests/fixtures/" + GetParam().file});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto* p = reinterpret_cast<const std::byte*>(r.out.data());
    device_ = std::make_unique<MemoryDevice>(std::vector<std::byte>(p, p + r.out.size()), GetParam().file);
    view_ = OpenRangeView(*device_, 0, device_->Size());
  }
  std::unique_ptr<FsEngine> Engine() { return MakeEngine(GetParam().kind, *view_, messages_); }

  // The builds of the tree the engine offers: the open where it reads on open, then each scan.
  std::vector<ScanKind> Builds() {
    std::vector<ScanKind> builds;
    if (ReadsOnOpen(GetParam().kind)) builds.push_back(ScanKind::kOpen);
    for (const ScanKind s : Engine()->Scans()) builds.push_back(s);
    return builds;
  }

  std::unique_ptr<MemoryDevice> device_;
  std::unique_ptr<VolumeView> view_;
  NullMessages messages_;
  TempDir dir_;
};

TEST_P(EngineRandomStop, StoppedBuildsKeepPartOfTheWholeTree) {
  for (const ScanKind build : Builds()) {
    SCOPED_TRACE(static_cast<int>(build));
    auto whole = Engine();
    StopAfter all(kNeverStop);
    ASSERT_TRUE(whole->Build(build, all));
    std::map<std::string, std::pair<bool, uint64_t>> shape;
    for (const auto& [path, node] : TreePaths(whole->Root())) shape[path] = {node->IsFolder(), node->size};
    ASSERT_GT(shape.size(), 1u);
    for (const uint64_t k : StopPoints(all.reports)) {
      auto engine = Engine();
      StopAfter progress(k);
      engine->Build(build, progress);
      for (const auto& [path, node] : TreePaths(engine->Root())) {
        const auto it = shape.find(path);
        ASSERT_NE(it, shape.end()) << "k " << k << ": " << path << " is not in the whole tree";
        EXPECT_EQ(it->second, std::make_pair(node->IsFolder(), node->size)) << path << " k " << k;
      }
    }
  }
}

TEST_P(EngineRandomStop, StoppedSavesLeaveNoFileOpenAndOnlyPrefixesOfTheWholeSave) {
  const ScanKind build = Builds().front();
  auto engine = Engine();
  NullProgress none;
  ASSERT_TRUE(engine->Build(build, none));
  for (const int32_t batchStep : {0, 65536}) {
    SCOPED_TRACE(batchStep);
    const auto save = [&](uint64_t k) {
      const fs::path out = dir_.path() / ("out-" + std::to_string(batchStep) + "-" + std::to_string(k));
      const std::size_t descriptors = OpenDescriptors();
      StopAfter progress(k);
      BatchByteCounter counter;
      std::vector<ItemFailure> failures;
      SaveNode(*engine, engine->Root(), out.string(), progress, batchStep, &counter, &failures);
      EXPECT_EQ(OpenDescriptors(), descriptors) << "k " << k << ": a file was left open";
      return std::make_pair(Written(out), progress.reports);
    };
    const auto [reference, reports] = save(kNeverStop);
    ASSERT_FALSE(reference.empty());
    for (const uint64_t k : StopPoints(reports)) {
      for (const auto& [path, bytes] : save(k).first) {
        const auto it = reference.find(path);
        ASSERT_NE(it, reference.end()) << "k " << k << ": " << path << " not written by the whole save";
        EXPECT_TRUE(it->second.starts_with(bytes)) << path << " k " << k << ": bytes that are not the file's";
        if (batchStep != 0) {
          EXPECT_EQ(bytes.size(), it->second.size()) << path << " k " << k << ": cut in a batch";
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EngineRandomStop,
                         ::testing::Values(Fixture{"fat16_s4", "fat/fat16-s4.img.xz", FsKind::kFat16},
                                           Fixture{"fat32_s1", "fat/fat32-s1.img.xz", FsKind::kFat32},
                                           Fixture{"ntfs_4k", "ntfs/ntfs-4k.img.xz", FsKind::kNtfs},
                                           Fixture{"ntfs_1k", "ntfs/ntfs-1k.img.xz", FsKind::kNtfs}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar::test
