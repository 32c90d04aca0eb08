// The engine over the mkntfs/ntfs-3g volumes: the open (the MFT through its runs) and the MFT
// sweep both give the tree of the manifest, and every file, live or deleted, compressed,
// sparse or fragmented, recovers with its original SHA-256.
#include "ntfs/ntfs_engine.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/byte_view.h"
#include "ntfs_fixture.h"
#include "ntfs_manifest_check.h"

namespace vellumar {
namespace {

using test::ExpectManifestTree;
using test::Recover;

constexpr const char* kRoot = "根目录";

class NtfsFixture : public testing::TestWithParam<const char*> {};

TEST_P(NtfsFixture, OpenGivesTheManifestTree) {
  test::MemoryVolume volume(test::NtfsImage(GetParam()));
  NullMessages messages;
  NullProgress progress;
  const auto engine = MakeNtfsEngine(*volume.view, messages);
  ASSERT_TRUE(engine->Build(ScanKind::kOpen, progress));
  const FsNode* root = test::FindPath(engine->Root(), kRoot);
  ASSERT_NE(root, nullptr);
  ExpectManifestTree(*engine, *root, GetParam());
  // The deleted folder stays as a deleted folder; nothing was left parked in the orphans.
  const FsNode* olddir = test::FindPath(*root, "olddir");
  ASSERT_NE(olddir, nullptr);
  EXPECT_EQ(olddir->NodeType(), node_type::kDeletedFolder);
  EXPECT_EQ(test::FindPath(*root, "docs")->NodeType(), node_type::kFolder);
}

TEST_P(NtfsFixture, SweepGivesTheManifestTree) {
  test::MemoryVolume volume(test::NtfsImage(GetParam()));
  NullMessages messages;
  NullProgress progress;
  const auto engine = MakeNtfsEngine(*volume.view, messages);
  EXPECT_EQ(engine->Scans(), std::vector<ScanKind>{ScanKind::kMft});
  ASSERT_TRUE(engine->Build(ScanKind::kMft, progress));
  const FsNode& top = engine->Root();
  ASSERT_EQ(top.children.size(), 3u);
  auto it = top.children.begin();
  EXPECT_EQ((it++)->name, kRoot);
  EXPECT_EQ((it++)->name, "零散目录");
  EXPECT_EQ(it->name, "扩展目录");
  ExpectManifestTree(*engine, *test::FindPath(top, kRoot), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Volumes, NtfsFixture, testing::ValuesIn(test::kNtfsFixtures), [](const auto& info) {
  std::string name = info.param;
  for (char& c : name) c = c == '-' ? '_' : c;
  return name;
});

// The record of a folder destroyed: the sweep still finds its files through their own records
// and puts them, with their subfolders, under one placeholder named after the lost number.
TEST(NtfsSweep, FilesOfADestroyedFolderGoUnderItsPlaceholder) {
  const std::string fixture = "ntfs-4k";
  std::vector<std::byte> image = test::NtfsImage(fixture);
  uint64_t docs = 0;
  {
    test::MemoryVolume volume(image);
    NullMessages messages;
    NullProgress progress;
    const auto engine = MakeNtfsEngine(*volume.view, messages);
    ASSERT_TRUE(engine->Build(ScanKind::kOpen, progress));
    docs = test::FindPath(engine->Root(), std::string(kRoot) + "/docs")->number;
  }
  int destroyed = 0;
  for (std::size_t at = 0; at + 1024 <= image.size(); at += 512) {
    const ByteView v(image.data() + at, 1024);
    if (v.Matches(0, "FILE") && v.U32Le(44) == docs) {
      std::memcpy(image.data() + at, "BAAD", 4);
      ++destroyed;
    }
  }
  ASSERT_GE(destroyed, 1);
  test::MemoryVolume volume(image);
  NullMessages messages;
  NullProgress progress;
  const auto engine = MakeNtfsEngine(*volume.view, messages);
  ASSERT_TRUE(engine->Build(ScanKind::kMft, progress));
  const std::string placeholder = "零散目录/$$$Folder" + std::to_string(docs);
  const FsNode* lost = test::FindPath(engine->Root(), placeholder);
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->NodeType(), node_type::kDeletedFolder);
  int found = 0;
  for (const test::ManifestEntry& e : test::NtfsManifest(fixture)) {
    if (e.path.rfind("docs/", 0) != 0) continue;
    SCOPED_TRACE(e.path);
    const FsNode* node = test::FindPath(*lost, e.path.substr(5));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Recover(*engine, *node).sha256, e.sha256);
    ++found;
  }
  EXPECT_GE(found, 6);
  // One placeholder for the one missing parent.
  int placeholders = 0;
  for (const FsNode& c : test::FindPath(engine->Root(), "零散目录")->children) {
    placeholders += c.name == "$$$Folder" + std::to_string(docs);
  }
  EXPECT_EQ(placeholders, 1);
}

// Record 0 destroyed: the open takes the MFT's runs from the mirror copy; with the mirror
// destroyed too it fails, and the sweep still gives every file.
TEST(NtfsOpen, RecordZeroFromItsMirrorElseTheSweep) {
  const std::string fixture = "ntfs-4k";
  std::vector<std::byte> image = test::NtfsImage(fixture);
  const ByteView boot(image.data(), 512);
  const uint64_t cluster = uint64_t{boot.U16Le(11)} * boot.U8(13);
  std::memcpy(image.data() + boot.U64Le(0x30) * cluster, "BAAD", 4);
  {
    test::MemoryVolume volume(image);
    NullMessages messages;
    NullProgress progress;
    const auto engine = MakeNtfsEngine(*volume.view, messages);
    ASSERT_TRUE(engine->Build(ScanKind::kOpen, progress));
    ExpectManifestTree(*engine, *test::FindPath(engine->Root(), kRoot), fixture);
  }
  std::memcpy(image.data() + boot.U64Le(0x38) * cluster, "BAAD", 4);
  test::MemoryVolume volume(image);
  NullMessages messages;
  NullProgress progress;
  const auto engine = MakeNtfsEngine(*volume.view, messages);
  EXPECT_FALSE(engine->Build(ScanKind::kOpen, progress));
  ASSERT_TRUE(engine->Build(ScanKind::kMft, progress));
  ExpectManifestTree(*engine, *test::FindPath(engine->Root(), kRoot), fixture);
}

}  // namespace
}  // namespace vellumar
