// The open of real FAT16 and FAT32 volumes: every live file recovered byte-exact, deleted
// entries listed, deleted contiguous files recovered, the tree the same as TSK's fls shows.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "fat/fat_format.h"
#include "fat_test_image.h"

namespace vellumar::test {
namespace {

struct Volume {
  const char* image;
  FsKind kind;
};

const Volume kVolumes[] = {
    {"fat16-s4", FsKind::kFat16},
    {"fat32-s1", FsKind::kFat32},
    {"fat32-s8", FsKind::kFat32},
    {"fat32-noboot", FsKind::kFat32},  // boot sector zeroed: the backup at sector 6 serves
};

const std::string kRoot = "/" + std::string(fat::kRootFolderName);

// Our name for a path another reader shows: a component of theirs that begins with lost (the
// byte a deletion overwrote) is either our long name (kept whole) or our short name, whose
// lost byte we show as '?'.
bool SamePath(const std::string& ours, const std::string& theirs, char lost = '_') {
  std::istringstream a(ours), b(theirs);
  std::string x, y;
  while (true) {
    const bool moreA = static_cast<bool>(std::getline(a, x, '/'));
    const bool moreB = static_cast<bool>(std::getline(b, y, '/'));
    if (moreA != moreB) return false;
    if (!moreA) return true;
    if (x == y) continue;
    if (x.size() == y.size() && !x.empty() && x[0] == '?' && x.compare(1, x.npos, y, 1) == 0) continue;
    if (y.empty() || y[0] != lost || x.size() < y.size() ||
        x.compare(x.size() - (y.size() - 1), y.size() - 1, y, 1) != 0)
      return false;
  }
}

// The node at a path of the manifest; a deleted entry may have lost its first byte.
const FsNode* FindEntry(const FsNode& root, const std::string& path) {
  if (const FsNode* node = NodeAt(root, path)) return node;
  for (const auto& [p, node] : PathsOf(root)) {
    if (SamePath(p, path, '\0')) return node;
  }
  return nullptr;
}

class FatOpen : public ::testing::TestWithParam<Volume> {};

TEST_P(FatOpen, LiveAndDeletedFilesAsTheManifestSays) {
  TempDir dir;
  auto image = OpenFatFixture(dir, GetParam().image, GetParam().kind);
  if (!image->engine) GTEST_SKIP() << "xz missing";
  NullProgress progress;
  ASSERT_TRUE(image->engine->Build(ScanKind::kOpen, progress));
  const FsNode& root = image->engine->Root();
  for (const FatManifestFile& f : FatManifest()) {
    SCOPED_TRACE(f.path);
    const FsNode* node = FindEntry(root, kRoot + f.path);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->size, f.size);
    const StringSink sink = ReadNode(*image->engine, *node);
    if (f.state == "live" || f.state == "fragmented" || f.state == "deleted") {
      EXPECT_EQ(node->NodeType(), f.state == "deleted" ? node_type::kDeletedFile : node_type::kFile);
      EXPECT_EQ(sink.unreadable, 0u);
      EXPECT_EQ(Sha256Of(sink.bytes), f.sha256);
    } else {  // its clusters belong to a newer file now
      EXPECT_NE(Sha256Of(sink.bytes), f.sha256);
    }
  }
  for (const char* folder : {"/trash", "/trash/deep"}) {
    const FsNode* node = FindEntry(root, kRoot + folder);
    ASSERT_NE(node, nullptr) << folder;
    EXPECT_EQ(node->NodeType(), node_type::kDeletedFolder) << folder;
  }
}

// fls -r -p -l: every entry with its path and size; a deleted name's lost first byte is '_'.
std::set<std::pair<std::string, uint64_t>> FlsEntries(const std::string& image) {
  std::set<std::pair<std::string, uint64_t>> entries;
  std::istringstream lines(RunTool({"fls", "-r", "-p", "-l", image}).out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cols;
    std::istringstream fields(line);
    for (std::string col; std::getline(fields, col, '\t');) cols.push_back(col);
    if (cols.size() < 8 || line.rfind("v/v", 0) == 0 || line.rfind("V/V", 0) == 0 ||
        line.find("(Volume Label Entry)") != std::string::npos)
      continue;
    entries.emplace(cols[1], line[0] == 'd' ? 0 : std::stoull(cols[6]));
  }
  return entries;
}

TEST_P(FatOpen, TreeMatchesFls) {
  if (!HaveTool("fls")) GTEST_SKIP() << "sleuthkit missing";
  TempDir dir;
  auto image = OpenFatFixture(dir, GetParam().image, GetParam().kind);
  if (!image->engine) GTEST_SKIP() << "xz missing";
  if (std::string(GetParam().image) == "fat32-noboot") GTEST_SKIP() << "fls needs the boot sector";
  NullProgress progress;
  ASSERT_TRUE(image->engine->Build(ScanKind::kOpen, progress));
  std::vector<std::pair<std::string, uint64_t>> ours;
  for (const auto& [path, node] : PathsOf(image->engine->Root())) {
    if (path.rfind(kRoot + "/", 0) == 0) ours.emplace_back(path.substr(kRoot.size() + 1), node->size);
  }
  const auto theirs = FlsEntries(image->path);
  ASSERT_FALSE(theirs.empty());
  EXPECT_EQ(ours.size(), theirs.size());
  for (const auto& [path, size] : theirs) {
    bool found = false;
    for (const auto& [p, s] : ours) found = found || (s == size && SamePath(p, path));
    EXPECT_TRUE(found) << path << " " << size;
  }
}

INSTANTIATE_TEST_SUITE_P(Images, FatOpen, ::testing::ValuesIn(kVolumes), [](const auto& info) {
  std::string name = info.param.image;
  for (char& c : name) c = c == '-' ? '_' : c;
  return name;
});

}  // namespace
}  // namespace vellumar::test
