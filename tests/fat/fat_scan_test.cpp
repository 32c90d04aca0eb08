// The deleted-files scan (carving into "扩展目录") and the formatted-volume scan on real
// volumes made by mkfs.vfat and mtools.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "fat/fat_format.h"
#include "fat_test_image.h"

namespace vellumar::test {
namespace {

std::map<std::string, std::string> ShaByContent() {
  std::map<std::string, std::string> sha;
  for (const FatManifestFile& f : FatManifest()) sha[f.content] = f.sha256;
  return sha;
}

class DeletedScan : public ::testing::TestWithParam<std::pair<const char*, FsKind>> {};

TEST_P(DeletedScan, CarvesEveryPictureAndDocumentByteExact) {
  TempDir dir;
  auto image = OpenFatFixture(dir, GetParam().first, GetParam().second);
  if (!image->engine) GTEST_SKIP() << "xz missing";
  NullProgress progress;
  ASSERT_TRUE(image->engine->Build(ScanKind::kDeleted, progress));
  const FsNode& root = image->engine->Root();
  ASSERT_EQ(root.children.size(), 3u);
  auto folder = root.children.begin();
  EXPECT_EQ(folder->name, fat::kRootFolderName);
  EXPECT_EQ((++folder)->name, fat::kOrphanFolderName);
  const FsNode& extra = *++folder;
  ASSERT_EQ(extra.name, fat::kExtraFolderName);

  const auto sha = ShaByContent();
  std::multiset<std::string> carved;
  int pictures = 0;
  for (const FsNode& node : extra.children) {
    EXPECT_EQ(node.NodeType(), node_type::kDeletedFile);
    const StringSink sink = ReadNode(*image->engine, node);
    EXPECT_EQ(sink.unreadable, 0u) << node.name;
    const std::string digest = Sha256Of(sink.bytes);
    const std::string n = std::to_string(node.number);
    for (const auto& [content, hash] : sha) {
      if (hash == digest) carved.insert(content);
    }
    // The views' key finds the node again: first cluster, name, creation time.
    EXPECT_EQ(image->engine->tree().Find(static_cast<uint32_t>(node.number), node.name.str(), node.changeTime), &node);
    if (node.name.ends_with(".jpg")) {
      ++pictures;
      EXPECT_EQ(node.name, n + ".jpg");
    } else if (node.name.ends_with(".doc")) {
      EXPECT_EQ(node.name, "Report" + n + ".doc");  // title, cluster
      EXPECT_EQ(digest, sha.at("report.doc"));
    } else {
      EXPECT_EQ(node.name, "Alice" + n + n + ".xls");  // no title: author, cluster twice
      EXPECT_EQ(digest, sha.at("sheet.xls"));
    }
  }
  // Live and deleted pictures alike. The fourth start, the newer picture over old.jpg's
  // clusters, goes on around KEEP.TXT: its consecutive clusters are not the picture.
  EXPECT_EQ(pictures, 4);
  EXPECT_EQ(carved, (std::multiset<std::string>{"camera.jpg", "lost.jpg", "photo.jpg", "report.doc", "sheet.xls"}));
}

INSTANTIATE_TEST_SUITE_P(Images, DeletedScan,
                         ::testing::Values(std::make_pair("fat16-s4", FsKind::kFat16),
                                           std::make_pair("fat32-s1", FsKind::kFat32),
                                           std::make_pair("fat32-s8", FsKind::kFat32)));

TEST(FormattedScan, FindsTheOldFoldersByTheirClusters) {
  TempDir dir;
  auto image = OpenFatFixture(dir, "fat32-formatted", FsKind::kFat32);
  if (!image->engine) GTEST_SKIP() << "xz missing";
  NullProgress progress;
  // The new root is empty.
  ASSERT_TRUE(image->engine->Build(ScanKind::kOpen, progress));
  ASSERT_EQ(image->engine->Root().children.size(), 1u);
  EXPECT_TRUE(image->engine->Root().children.front().children.empty());

  ASSERT_TRUE(image->engine->Build(ScanKind::kFormatted, progress));
  const FsNode& root = image->engine->Root().children.front();
  ASSERT_EQ(root.name, fat::kRootFolderName);
  const auto sha = ShaByContent();
  // Every old folder (the deleted ones too) is a folder named by its cluster.
  std::map<std::string, std::string> found;  // content name → digest read
  for (const FsNode& folder : root.children) {
    EXPECT_EQ(folder.name, std::to_string(folder.number));
    EXPECT_EQ(folder.NodeType(), node_type::kFolder);
    for (const auto& [path, node] : PathsOf(folder)) {
      if (node->IsFile()) found[node->name.str()] = Sha256Of(ReadNode(*image->engine, *node).bytes);
    }
  }
  // The old files below the old folders, read from consecutive clusters: all that were
  // written in one piece come back whole.
  for (const char* name : {"long name file.txt", "report.doc", "a.bin", "c.bin", "big.bin", "photo.jpg", "camera.jpg",
                           "中文文件名.txt", "KEEP.TXT"}) {
    ASSERT_TRUE(found.count(name)) << name;
    EXPECT_EQ(found[name], sha.at(name == std::string("KEEP.TXT") ? "README.TXT" : name)) << name;
  }
  // The fragmented file is not: its clusters are not consecutive.
  ASSERT_TRUE(found.count("frag.bin"));
  EXPECT_NE(found["frag.bin"], sha.at("frag.bin"));
}

}  // namespace
}  // namespace vellumar::test

namespace vellumar::test {
namespace {

// A volume the lost-partition search found: the formatted scan reads only the sectors where
// the search saw a directory begin, and only those on a cluster start inside the volume.
TEST(FormattedScan, FoundBySearchReadsOnlyTheCandidateSectors) {
  TempDir dir;
  auto whole = OpenFatFixture(dir, "fat16-s4", FsKind::kFat16);
  if (!whole->engine) GTEST_SKIP() << "xz missing";
  NullProgress progress;
  ASSERT_TRUE(whole->engine->Build(ScanKind::kFormatted, progress));
  const fat::FatGeometry g = whole->engine->geometry();
  ASSERT_EQ(g.sectorsPerCluster, 4u);
  std::vector<uint64_t> starts;  // clusters of the folders the full scan found
  for (const FsNode& folder : whole->engine->Root().children.front().children) starts.push_back(folder.number);
  ASSERT_GE(starts.size(), 3u);
  const auto sectorOf = [&](uint64_t cluster) { return g.dataStartSector + (cluster - 2) * g.sectorsPerCluster; };

  fat::FatEngineOptions options;
  options.foundBySearch = true;
  options.recorded = g;
  options.dirSectorCandidates = {sectorOf(starts[0]), sectorOf(starts[2]),
                                 sectorOf(starts[1]) + 1,    // off its cluster's start
                                 g.dataStartSector - 8,      // before the data area
                                 sectorOf(g.clusterLimit)};  // past the last cluster
  fat::FatEngine engine(FsKind::kFat16, *whole->view, whole->messages, options);
  ASSERT_TRUE(engine.Build(ScanKind::kFormatted, progress));
  std::set<uint64_t> found;
  for (const FsNode& folder : engine.Root().children.front().children) found.insert(folder.number);
  EXPECT_EQ(found, (std::set<uint64_t>{starts[0], starts[2]}));
}

}  // namespace
}  // namespace vellumar::test
