// The probe table on volumes made by the real tools and then altered the way damage or a
// second format leaves them: a claim past the end of the device, two formats at once.
#include "fs/probe_table.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/volume_view.h"
#include "partition/partition_fixtures.h"

namespace vellumar {
namespace {

using test::Fs;

Recognition RecogniseFile(const std::string& path) {
  auto device = OpenReadOnly(path).device;
  EXPECT_TRUE(device);
  if (!device) return {};
  return Recognise(*OpenRangeView(*device, 0, device->Size()));
}

// An XFS whose superblock claims 2^36 or 2^62 blocks of 4 KiB (xfs_db -x keeps its checksum
// right): the claim is given in sectors as far as 64 bits hold it, never wrapped to a small
// number, and the label is read beside it.
TEST(ProbeTable, ClaimedSizeIsCountedWithoutOverflow) {
  if (!test::HaveTool("xfs_db")) GTEST_SKIP() << "xfs_db (xfsprogs) is not installed";
  test::TempDir dir;
  const std::string image = test::MakeFs(dir, Fs::kXfs5, 16, "claims");
  struct Case {
    const char* dblocks;
    uint64_t sectors;
  };
  const Case cases[] = {
      {"68719476736", uint64_t{1} << 39},                                   // 2^36 × 8 sectors
      {"4611686018427387904", std::numeric_limits<uint64_t>::max() / 512},  // 2^62 × 4096 bytes: no room
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dblocks);
    test::Run({"xfs_db", "-x", "-c", "sb 0", "-c", std::string("write -d dblocks ") + c.dblocks, image});
    const Recognition r = RecogniseFile(image);
    EXPECT_EQ(r.kind, FsKind::kXfs);
    EXPECT_EQ(r.label, "claims");
    EXPECT_EQ(r.sizeSectors, c.sectors);
  }
}

// A FAT32 made by mkfs.vfat with an ext4 superblock (mke2fs) written into its reserved
// sectors at byte 1024: both probes match; the first row of the table decides and the other
// is reported, as blkid calls such a volume ambivalent.
TEST(ProbeTable, TwoMatchingProbesAreBothReported) {
  test::TempDir dir;
  const std::string fat = test::MakeFs(dir, Fs::kFat32, 33, "BOTH");
  const std::string ext = test::MakeFs(dir, Fs::kExt4, 4, "both");
  auto device = OpenReadOnly(ext).device;
  ASSERT_TRUE(device);
  const auto superblock = ReadBytes(*device, 1024, 1024);
  test::WriteAt(fat, 1024, std::string(reinterpret_cast<const char*>(superblock.data()), superblock.size()));

  const Recognition r = RecogniseFile(fat);
  EXPECT_EQ(r.kind, FsKind::kFat32);
  EXPECT_EQ(r.label, "BOTH");
  EXPECT_EQ(r.alsoMatched, std::vector<FsKind>{FsKind::kExt4});
  const auto blkid = test::RunTool({"blkid", "-p", fat});
  EXPECT_NE(blkid.err.find("ambivalent"), std::string::npos) << blkid.out << blkid.err;

  // The ext4 alone is recognised with nothing beside it.
  const Recognition alone = RecogniseFile(ext);
  EXPECT_EQ(alone.kind, FsKind::kExt4);
  EXPECT_TRUE(alone.alsoMatched.empty());
}

}  // namespace
}  // namespace vellumar
