// The engine against independent readers of the same images: TSK's fls (names, record numbers,
// kinds, sizes) and ntfsundelete (the deleted files it can recover).
#include <gtest/gtest.h>

#include <sstream>

#include "ntfs/ntfs_engine.h"
#include "ntfs_fixture.h"

namespace vellumar {
namespace {

struct Built {
  test::MemoryVolume volume;
  NullMessages messages;
  std::unique_ptr<FsEngine> engine;
  std::string imagePath;
  test::TempDir dir;

  Built(const std::string& fixture, ScanKind kind) : volume(test::NtfsImage(fixture)) {
    engine = MakeNtfsEngine(*volume.view, messages);
    NullProgress progress;
    EXPECT_TRUE(engine->Build(kind, progress));
    imagePath = dir.File("volume.img");
    const auto& bytes = test::NtfsImage(fixture);
    test::MakeSparseFile(imagePath, 0);
    test::WriteAt(imagePath, 0, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
};

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string f;
  while (std::getline(in, f, '\t')) out.push_back(f);
  return out;
}

void CollectNodes(const FsNode& node, std::vector<const FsNode*>& out) {
  out.push_back(&node);
  for (const FsNode& c : node.children) CollectNodes(c, out);
}

class NtfsPeers : public testing::TestWithParam<const char*> {};

// Every entry fls finds in the directory indexes, outside the system files, is in the tree at
// the same path, with the same record number, kind, state and size.
TEST_P(NtfsPeers, TreeAgreesWithFls) {
  if (!test::HaveTool("fls")) GTEST_SKIP() << "no fls";
  for (const ScanKind kind : {ScanKind::kOpen, ScanKind::kMft}) {
    Built b(GetParam(), kind);
    const test::ToolResult r = test::RunTool({"fls", "-r", "-p", "-l", b.imagePath});
    ASSERT_EQ(r.status, 0) << r.err;
    const FsNode* root = test::FindPath(b.engine->Root(), "根目录");
    std::istringstream lines(r.out);
    std::string line;
    int compared = 0;
    while (std::getline(lines, line)) {
      const auto f = Fields(line);
      ASSERT_GE(f.size(), 7u) << line;
      const std::string& path = f[1];
      if (path.find('$') != std::string::npos || path.find(':') != std::string::npos) continue;
      SCOPED_TRACE(line);
      const bool deleted = f[0].find('*') != std::string::npos;
      const bool folder = f[0][0] == 'd' || f[0][2] == 'd';
      const FsNode* node = test::FindPath(*root, path);
      ASSERT_NE(node, nullptr);
      const std::string number = f[0].substr(f[0].find_last_of(' ') + 1);
      EXPECT_EQ(std::to_string(node->number), number.substr(0, number.find('-')));
      EXPECT_EQ(node->IsFolder(), folder);
      EXPECT_EQ(node->IsDeleted(), deleted);
      if (!folder) {
        EXPECT_EQ(std::to_string(node->size), f[6]);
      }
      ++compared;
    }
    EXPECT_GE(compared, 30);
  }
}

// Every file ntfsundelete would recover whole is a deleted file of the sweep, of its size.
TEST_P(NtfsPeers, SweepHasEveryFileNtfsundeleteRecovers) {
  if (!test::HaveTool("ntfsundelete")) GTEST_SKIP() << "no ntfsundelete";
  Built b(GetParam(), ScanKind::kMft);
  const test::ToolResult r = test::RunTool({"ntfsundelete", "--scan", b.imagePath});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<const FsNode*> nodes;
  CollectNodes(b.engine->Root(), nodes);
  std::istringstream lines(r.out);
  std::string line;
  int whole = 0;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string inode, flags, percent, date, time, size, name;
    if (!(in >> inode >> flags >> percent >> date >> time >> size >> name) || percent != "100%") continue;
    SCOPED_TRACE(line);
    bool found = false;
    for (const FsNode* n : nodes) {
      found = found || (n->IsFile() && n->IsDeleted() && n->name == name && std::to_string(n->size) == size &&
                        std::to_string(n->number) == inode);
    }
    EXPECT_TRUE(found);
    ++whole;
  }
  EXPECT_EQ(whole, 4);
}

INSTANTIATE_TEST_SUITE_P(Volumes, NtfsPeers, testing::ValuesIn(test::kNtfsFixtures), [](const auto& info) {
  std::string name = info.param;
  for (char& c : name) c = c == '-' ? '_' : c;
  return name;
});

}  // namespace
}  // namespace vellumar
