// FAT volumes damaged on purpose: boot sectors gone (the geometry search), chains that loop,
// a stop in the middle of a scan, and live files read without their FAT.
#include <gtest/gtest.h>

#include "fat/fat_format.h"
#include "fat/geometry.h"
#include "fat_test_image.h"

namespace vellumar::test {
namespace {

const std::string kRoot = "/" + std::string(fat::kRootFolderName);

// Looks up by content name, not path, and returns the digest of the first manifest row that
// carries it.
std::string ShaOf(const std::string& content) {
  for (const FatManifestFile& f : FatManifest()) {
    if (f.content == content) return f.sha256;
  }
  return {};
}

// The intact volume's geometry is the reference. The same read on the zeroed image must give equal
// values, with fromBootSector false as the proof that they did not come from a boot sector.
TEST(FatGeometrySearch, FindsTheBootSectorsGeometryWithoutThem) {
  struct Case {
    const char* image;
    bool fat32;
    std::vector<uint64_t> zeroed;  // sectors
  };
  // The FAT32 images lose sector 6 too: the backup boot sector there would otherwise serve, and
  // the search would not be tested.
  const Case cases[] = {
      {"fat16-s4", false, {0}},
      {"fat32-s1", true, {0, 6}},
      {"fat32-s8", true, {0, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    TempDir dir;
    auto image = OpenFatFixture(dir, c.image, c.fat32 ? FsKind::kFat32 : FsKind::kFat16);
    if (!image->engine) GTEST_SKIP() << "xz missing";
    fat::FatGeometry intact;
    ASSERT_TRUE(c.fat32 ? fat::ReadFatGeometry32(*image->view, intact) : fat::ReadFatGeometry16(*image->view, intact));
    ASSERT_TRUE(intact.fromBootSector);
    // Must come after the intact read. Sector 6, for example, starts at byte 3072.
    for (const uint64_t sector : c.zeroed) WriteAt(image->path, sector * 512, std::string(512, '\0'));
    auto damaged = OpenReadOnly(image->path);
    const auto view = OpenRangeView(*damaged.device, 0, damaged.device->Size());
    fat::FatGeometry found;
    ASSERT_TRUE(c.fat32 ? fat::ReadFatGeometry32(*view, found) : fat::ReadFatGeometry16(*view, found));
    EXPECT_FALSE(found.fromBootSector);
    EXPECT_EQ(found.reservedSectors, intact.reservedSectors);
    EXPECT_EQ(found.fatSectors, intact.fatSectors);
    EXPECT_EQ(found.sectorsPerCluster, intact.sectorsPerCluster);
    EXPECT_EQ(found.dataStartSector, intact.dataStartSector);
    EXPECT_EQ(found.rootCluster, intact.rootCluster);
  }
}

// Byte offset of cluster c's entry in the first FAT.
uint64_t FatEntryOffset(const fat::FatGeometry& g, uint32_t c) {
  // With 32 reserved sectors of 512 bytes and 4-byte entries, cluster 5's entry is at 16384 + 20 =
  // 16404. Both products are widened first so that they cannot wrap at 32 bits.
  return uint64_t{g.reservedSectors} * g.bytesPerSector + uint64_t{c} * g.EntryWidth();
}

// Lowest byte first, as FAT entries are stored: 0x00010005 gives 05 00 01 00. The braced list
// keeps zero bytes, which a C string would cut at.
std::string Le32(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

// A first build on the intact image supplies cluster numbers and sizes. The loops are then written
// into the FAT, and a second engine must finish its build and read in spite of them.
TEST(FatChains, LoopsEndWhereTheyRepeat) {
  TempDir dir;
  auto image = OpenFatFixture(dir, "fat32-s1", FsKind::kFat32);
  if (!image->engine) GTEST_SKIP() << "xz missing";
  NullProgress progress;
  ASSERT_TRUE(image->engine->Build(ScanKind::kOpen, progress));
  const fat::FatGeometry g = image->engine->geometry();
  const FsNode* big = NodeAt(image->engine->Root(), kRoot + "/docs/sub/big.bin");
  const FsNode* docs = NodeAt(image->engine->Root(), kRoot + "/docs");
  ASSERT_TRUE(big && docs);
  // A node's number is its first cluster. Adding 3 reaches the fourth one only because big.bin
  // lies in one piece.
  const auto big_first = static_cast<uint32_t>(big->number);
  const auto docs_first = static_cast<uint32_t>(docs->number);
  const std::size_t docsChildren = docs->children.size();
  // big.bin's fourth cluster leads back to its first; the folder's first cluster to itself.
  WriteAt(image->path, FatEntryOffset(g, big_first + 3), Le32(big_first));
  WriteAt(image->path, FatEntryOffset(g, docs_first), Le32(docs_first));

  auto device = OpenReadOnly(image->path);
  const auto view = OpenRangeView(*device.device, 0, device.device->Size());
  NullMessages messages;
  fat::FatEngine engine(FsKind::kFat32, *view, messages);
  ASSERT_TRUE(engine.Build(ScanKind::kOpen, progress));
  const FsNode* loopedDocs = NodeAt(engine.Root(), kRoot + "/docs");
  ASSERT_NE(loopedDocs, nullptr);
  // An upper bound, not equality: entries in later clusters of the folder may be lost, but going
  // round the loop must not list any twice.
  EXPECT_LE(loopedDocs->children.size(), docsChildren);
  const FsNode* loopedBig = NodeAt(engine.Root(), kRoot + "/docs/sub/big.bin");
  ASSERT_NE(loopedBig, nullptr);
  StringSink sink;
  const NodeReadResult result = engine.ReadFile(*loopedBig, sink);
  // Four clusters are read before the chain repeats; with 512-byte clusters that is 2048 bytes.
  // The rest counts as unreadable yet still takes up its length in the sink, so the total stays
  // the file's size.
  EXPECT_EQ(result.unreadableBytes, big->size - 4 * g.ClusterBytes());
  EXPECT_EQ(sink.unreadable, result.unreadableBytes);
  EXPECT_EQ(sink.bytes.size(), big->size);
}

TEST(FatChains, UseFatChoosesChainOrConsecutiveClusters) {
  TempDir dir;
  auto image = OpenFatFixture(dir, "fat16-s4", FsKind::kFat16);
  if (!image->engine) GTEST_SKIP() << "xz missing";
  NullProgress progress;
  ASSERT_TRUE(image->engine->Build(ScanKind::kOpen, progress));
  const FsNode* frag = NodeAt(image->engine->Root(), kRoot + "/docs/frag.bin");
  ASSERT_NE(frag, nullptr);
  EXPECT_EQ(Sha256Of(ReadNode(*image->engine, *frag).bytes), ShaOf("frag.bin"));
  // The same node is read again without a new Build, so this switch has to affect reads while
  // leaving the tree in place.
  EXPECT_TRUE(image->engine->SetUseAllocationTable(false));
  EXPECT_NE(Sha256Of(ReadNode(*image->engine, *frag).bytes), ShaOf("frag.bin"));
  // Files in one piece are the same either way.
  const FsNode* big = NodeAt(image->engine->Root(), kRoot + "/docs/sub/big.bin");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(Sha256Of(ReadNode(*image->engine, *big).bytes), ShaOf("big.bin"));
}

TEST(FatUsedClusters, DeletedPictureWhoseClusterALivePictureTookGetsNoBytes) {
  TempDir dir;
  auto image = OpenFatFixture(dir, "fat32-s1", FsKind::kFat32);
  if (!image->engine) GTEST_SKIP() << "xz missing";
  NullProgress progress;
  ASSERT_TRUE(image->engine->Build(ScanKind::kOpen, progress));
  const FsNode* newer = NodeAt(image->engine->Root(), kRoot + "/pics/a newer picture taken later.jpg");
  const FsNode* old = nullptr;
  // The deletion overwrote the first byte of the name, so the entry is found by its ending, in
  // either case.
  for (const FsNode& child : newer->parent->children) {
    if (child.name.ends_with("LD.JPG") || child.name.ends_with("ld.jpg")) old = &child;
  }
  ASSERT_TRUE(newer && old);
  // The precondition of the test: both entries start at the same cluster, so a careless read of
  // the old one would return the newer picture's bytes.
  EXPECT_EQ(old->number, newer->number);
  StringSink sink;
  const NodeReadResult result = image->engine->ReadFile(*old, sink);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.unreadableBytes, old->size);
}

// Asks to stop after a number of steps.
class StopAfter : public NullProgress {
 public:
  explicit StopAfter(int steps) : left_(steps) {}
  void Step() override { --left_; }
  // With a start value of 3, the third Step brings the count to 0 and the request begins. Later
  // steps go below zero, so it stays on.
  bool StopRequested() const override { return left_ <= 0; }

 private:
  int left_;
};

// For each scan kind, a full build gives the path count to compare with, and a second engine on
// the same view is stopped early.
TEST(FatStop, LeavesThePartialTree) {
  for (const ScanKind kind : {ScanKind::kOpen, ScanKind::kDeleted, ScanKind::kFormatted}) {
    TempDir dir;
    auto image = OpenFatFixture(dir, "fat32-s1", FsKind::kFat32);
    if (!image->engine) GTEST_SKIP() << "xz missing";
    NullProgress whole;
    ASSERT_TRUE(image->engine->Build(kind, whole));
    const std::size_t all = PathsOf(image->engine->Root()).size();
    fat::FatEngine engine(FsKind::kFat32, *image->view, image->messages);
    StopAfter stop(3);
    // The result is ignored because the tree left behind is what counts: it must hold something,
    // but less than the full one.
    engine.Build(kind, stop);
    const std::size_t partial = PathsOf(engine.Root()).size();
    EXPECT_GT(partial, 0u) << static_cast<int>(kind);
    EXPECT_LT(partial, all) << static_cast<int>(kind);
  }
}

}  // namespace
}  // namespace vellumar::test
