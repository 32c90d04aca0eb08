// Superblock check, address conversions, extent records, inode cores and their times.
#include <gtest/gtest.h>

#include <sstream>

#include "xfs/extent.h"
#include "xfs/inode.h"
#include "xfs/superblock.h"
#include "xfs/xfs_volume.h"
#include "xfs_test_image.h"

namespace vellumar {
namespace {

// Zero-filled sector or record that the tests patch by offset, with no bounds checks. Put stores
// big-endian and drops bits above the width.
struct Bytes {
  std::vector<std::byte> data;
  explicit Bytes(std::size_t n) : data(n) {}
  void Put(std::size_t off, uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i, value >>= 8) data[off + i] = std::byte(value & 0xFF);
  }
  void Text(std::size_t off, std::string_view s) {
    for (char c : s) data[off++] = std::byte(c);
  }
  // Points into data without copying, so the object must outlive the view and anything decoded
  // from it that still refers to these bytes.
  ByteView View() const { return ByteView(data); }
};

// A superblock sector with consistent sector, inode and per-block fields.
Bytes Superblock() {
  Bytes b(512);
  b.Text(0, "XFSB");
  b.Put(4, 4096, 4);
  b.Put(102, 512, 2);
  b.Put(104, 256, 2);
  b.Put(106, 16, 2);
  // The three logs must match the sizes above: 2^9 = 512, 2^8 = 256 and 2^4 = 16 inodes per block,
  // which is also 4096 / 256. The rejected size cases below change one side of such a pair.
  b.Put(121, 9, 1);
  b.Put(122, 8, 1);
  b.Put(123, 4, 1);
  return b;
}

TEST(XfsSuperblockCheck, RulesOfTheCheck) {
  // Each case overwrites a single field of a fresh sector, so a refusal can be traced to that
  // field. The first case rewrites the value already there and proves the starting sector is
  // accepted.
  const struct {
    const char* what;
    std::size_t offset;
    uint64_t value;
    int width;
    bool accepted;
  } cases[] = {
      {"as made", 4, 4096, 4, true},
      {"dirblklog 4", 192, 4, 1, true},
      {"dirblklog 5 of 4 KiB blocks", 192, 5, 1, false},
      {"block size not a power of two", 4, 5000, 4, true},
      {"inode size 300", 104, 300, 2, false},
      {"sector size off its log", 102, 1024, 2, false},
      {"inodes per block off its log", 106, 8, 2, false},
      {"no magic", 0, 0, 4, false},
  };
  for (const auto& c : cases) {
    Bytes b = Superblock();
    b.Put(c.offset, c.value, c.width);
    EXPECT_EQ(CheckSuperblock(b.View()), c.accepted) << c.what;
    // Loading must give the same verdict as the check, so a refused sector yields no superblock.
    EXPECT_EQ(LoadSuperblock(b.View()).has_value(), c.accepted) << c.what;
  }
  // Directory blocks of 1 KiB-block volumes reach 64 KiB (mkfs.xfs -b size=1024 -n size=65536).
  const struct {
    uint32_t blockSize;
    uint8_t dirblklog;
    bool accepted;
  } large[] = {{1024, 6, true}, {1024, 7, false}, {512, 7, true}, {512, 8, false}, {0, 5, false}};
  // The bound is blockSize << dirblklog <= 65536: 1024 << 6 and 512 << 7 just reach it, one step
  // more gives 131072. A zero block size is refused although its product is 0.
  for (const auto& c : large) {
    Bytes b = Superblock();
    b.Put(4, c.blockSize, 4);
    b.Put(192, c.dirblklog, 1);
    EXPECT_EQ(CheckSuperblock(b.View()), c.accepted) << c.blockSize << " " << int{c.dirblklog};
  }
}

CXfsVolume& Geometry(CXfsVolume& v, uint32_t blockSize, uint32_t agblocks, uint8_t agblklog, uint32_t agcount,
                     uint16_t inodeSize) {
  // Sets the fields directly, so address arithmetic can be tested without an image. Only the
  // fields the conversions need are filled in.
  v.superblock.blockSize = blockSize;
  v.superblock.agblocks = agblocks;
  v.superblock.agblklog = agblklog;
  v.superblock.agcount = agcount;
  v.superblock.inodeSize = inodeSize;
  // Counts trailing zero bits, which is the log only for a power of two: 4096 / 512 = 8 gives 3.
  // The quotient must not be 0, for which the builtin is undefined.
  v.superblock.inopblog = static_cast<uint8_t>(__builtin_ctz(blockSize / inodeSize));
  return v;
}

TEST(XfsAddresses, GroupNumbersKeepAllTheirBits) {
  // 100 groups of 16 blocks: the group number needs more bits than agblklog (4).
  CXfsVolume v;
  // A block number is (group << agblklog) | block in group. Groups 0 to 99 exist, so 100 << 4 is
  // the first number out of range.
  Geometry(v, 4096, 16, 4, 100, 512);
  const struct {
    uint64_t block;
    bool ok;
    uint64_t offset;
  } blocks[] = {
      {(37 << 4) | 3, true, (37 * 16 + 3) * 4096ull},
      {(99 << 4) | 15, true, (99 * 16 + 15) * 4096ull},
      {100 << 4, false, 0},
      {0, true, 0},
  };
  for (const auto& c : blocks) {
    uint64_t offset = 0;
    EXPECT_EQ(v.BlockToOffset(c.block, offset), c.ok) << c.block;
    if (c.ok) {
      EXPECT_EQ(offset, c.offset) << c.block;
    }
  }
  // Group blocks past agblocks (agblocks not a power of two).
  Geometry(v, 4096, 20480, 15, 4, 512);
  uint64_t offset = 0;
  // 32783 is 32768 + 15, so group 1, block 15. The shift uses 2^15 but the offset must use the
  // real group size of 20480, or it would land 12288 blocks too far.
  EXPECT_TRUE(v.BlockToOffset(32783, offset));
  EXPECT_EQ(offset, (20480 + 15) * 4096ull);
  // Group 0 ends at block 20479. Numbers from 20480 to 32767 fit in the 15 bits but name no block.
  EXPECT_FALSE(v.BlockToOffset(20480, offset));

  // Inodes: 512-byte inodes, 8 per block (inopblog 3).
  const struct {
    // Inode numbers add the slot within the block as the lowest 3 bits, so the group number starts
    // at bit 15 + 3 = 18.
    uint64_t inode;
    bool ok;
    uint64_t offset;
  } inodes[] = {
      {(uint64_t{3} << 18) | (5 << 3) | 7, true, (3 * 20480 + 5) * 4096ull + 7 * 512},
      {(5 << 3) | 1, true, 5 * 4096ull + 512},
      {3, false, 0},                      // group block 0 holds the headers
      {uint64_t{4} << 18 | 8, false, 0},  // group 4 of 4
      {(20480 << 3) | 1, false, 0},       // group block past agblocks
  };
  for (const auto& c : inodes) {
    EXPECT_EQ(v.InodeToOffset(c.inode, offset), c.ok) << c.inode;
    if (c.ok) {
      EXPECT_EQ(offset, c.offset) << c.inode;
    }
  }
}

TEST(XfsAddresses, AgreeWithXfsDbOnARealVolume) {
  using namespace test;
  // The expected values come from the real tools, so the test is skipped where they are not
  // installed.
  if (!HaveTool("mkfs.xfs") || !HaveTool("xfs_db")) GTEST_SKIP();
  TempDir dir;
  const std::string image =
      MakeXfsImage(dir, "a", {{"f", 'f', "x"}}, {"-d", "agcount=16", "-i", "size=1024"}, 300ull << 20);
  OpenImage opened = OpenImageFile(image);
  CXfsVolume v;
  NullProgress progress;
  ASSERT_TRUE(v.OpenVolume(*opened.view, progress));
  const unsigned log = v.superblock.agblklog, ipb = v.superblock.inopblog;
  for (uint64_t g : {0ull, 1ull, 7ull, 15ull}) {
    // Both numbers are composed from the volume's own logs. Block 1234 and inode block 77 lie well
    // inside a group, and slot 3 is the last of the four 1024-byte inodes in a 4 KiB block.
    const uint64_t fsb = (g << log) | 1234;
    const uint64_t ino = (g << (log + ipb)) | (77 << ipb) | 3;
    const ToolResult r = RunTool({"xfs_db", "-r", "-c", "convert fsb " + std::to_string(fsb) + " byte", "-c",
                                  "convert ino " + std::to_string(ino) + " byte", image});
    std::istringstream out(r.out);
    std::string fsbText, inoText;
    // Each result is two words, and the second read into the same string overwrites the hex form,
    // leaving "(N)".
    out >> fsbText >> fsbText >> inoText >> inoText;  // "0x… (N)" twice
    uint64_t offset = 0;
    ASSERT_TRUE(v.BlockToOffset(fsb, offset));
    // substr(1) drops the opening bracket and stoull stops at the closing one.
    EXPECT_EQ(offset, std::stoull(fsbText.substr(1))) << r.out;
    ASSERT_TRUE(v.InodeToOffset(ino, offset));
    EXPECT_EQ(offset, std::stoull(inoText.substr(1))) << r.out;
  }
}

TEST(XfsExtentRecord, SplitsAllFields) {
  // A record is 128 bits: the unwritten flag (1), logical block (54), start block (52) and block
  // count (21). The start block straddles the halves, 9 bits in the first and 43 in the second.
  // The cases fill fields to their limits so that a wrong shift or mask spills into a neighbour.
  const struct {
    uint64_t l0, l1;
    XfsExtent expected;
  } cases[] = {
      {0, (uint64_t{100} << 21) | 8, {0, 100, 8, false}},
      // Start block with bits above 43 (the low 9 bits of the first half).
      {(uint64_t{5} << 9) | 0x1FF, (uint64_t{1} << 21) | 0x1FFFFF, {5, (uint64_t{0x1FF} << 43) | 1, 0x1FFFFF, false}},
      {(uint64_t{1} << 63) | (uint64_t{0x3FFFFFFFFFFFFF} << 9), 1, {0x3FFFFFFFFFFFFF, 0, 1, true}},
  };
  for (const auto& c : cases) {
    Bytes b(16);
    b.Put(0, c.l0, 8);
    b.Put(8, c.l1, 8);
    const XfsExtent e = SplitExtent(b.View());
    EXPECT_EQ(e.logicalBlock, c.expected.logicalBlock);
    EXPECT_EQ(e.startBlock, c.expected.startBlock);
    EXPECT_EQ(e.blockCount, c.expected.blockCount);
    EXPECT_EQ(e.unwritten, c.expected.unwritten);
  }
}

TEST(XfsInodeCore, ForkPositionsCountsAndTimesByVersion) {
  XfsSuperblock sb;
  sb.inodeSize = 512;
  Bytes v2(512);
  v2.Text(0, "IN");
  v2.Put(2, 0x81A4, 2);
  v2.Put(4, 2, 1);
  v2.Put(5, 2, 1);
  // The older time format keeps the seconds in the upper 32 bits, so the lower half stays zero
  // here.
  v2.Put(40, uint64_t{1700000000} << 32, 8);
  v2.Put(76, 3, 4);
  auto in = DecodeInode(v2.View(), sb);
  ASSERT_TRUE(in);
  // Comparing addresses shows that the fork refers to the inode's own bytes. The core takes 100
  // bytes here, leaving 512 - 100 = 412.
  EXPECT_EQ(in->dataFork.data(), v2.View().data() + 100);
  EXPECT_EQ(in->dataFork.size(), 412u);
  EXPECT_EQ(in->dataExtents, 3u);
  EXPECT_EQ(XfsTimeSeconds(in->modifyTime, in->bigTime), 1700000000);

  sb.versionNum = 5;
  sb.featuresIncompat = 0x08 | 0x20;  // bigtime, large extent counters
  // Copying v2 keeps the count of 3 at offset 76, which the last part of the test relies on.
  Bytes v3 = v2;
  v3.Put(4, 3, 1);
  // The field counts units of 8 bytes, so 24 ends the data fork after 192 bytes instead of at the
  // end of the inode.
  v3.Put(82, 24, 1);           // attribute fork 192 bytes into the literal area
  v3.Put(120, 0x8 | 0x10, 8);  // bigtime, nrext64
  v3.Put(24, 70000, 8);        // 64-bit data extent count
  // Big times count nanoseconds from 2^31 seconds before 1970. Dividing by 10^9 and subtracting
  // 2^31 gives 1700000000 again; the extra 5 nanoseconds must vanish.
  v3.Put(40, (uint64_t{1700000000} + (uint64_t{1} << 31)) * 1000000000ull + 5, 8);
  in = DecodeInode(v3.View(), sb);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->dataFork.data(), v3.View().data() + 176);
  EXPECT_EQ(in->dataFork.size(), 192u);
  EXPECT_EQ(in->dataExtents, 70000u);
  EXPECT_TRUE(in->bigTime);
  EXPECT_EQ(XfsTimeSeconds(in->modifyTime, in->bigTime), 1700000000);

  // The same flags on a volume without the features are damage: the 32-bit count and the
  // legacy times are read.
  sb.featuresIncompat = 0;
  in = DecodeInode(v3.View(), sb);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->dataExtents, 3u);
  EXPECT_FALSE(in->bigTime);

  // Clears the magic; without it decoding gives no result at all.
  v3.Put(0, 0, 2);
  EXPECT_FALSE(DecodeInode(v3.View(), sb));
}

}  // namespace
}  // namespace vellumar
