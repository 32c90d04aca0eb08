// Block-map btrees on hand-built in-memory volumes: pointer positions by fork and block size,
// hostile trees (loops, shared blocks, foreign owners, oversized roots).
#include <gtest/gtest.h>

#include "core/block_device.h"
#include "xfs/crc32c.h"
#include "xfs/extent_map.h"
#include "xfs/inode.h"
#include "xfs_test_image.h"

namespace vellumar {
namespace {

// Builds small XFS trees byte by byte and compares the start blocks that ReadExtentMap returns.
// Image holds the tree's blocks, Volume the matching superblock and the messages, and RootInode an
// inode with the tree's root in its fork. Starts joins the three and runs the read. The blocks,
// the volume and the inode must agree on v4 or v5, since header sizes and checks depend on it.
constexpr uint32_t kBlock = 1024;

struct Image {
  std::vector<std::byte> bytes = std::vector<std::byte>(64 * kBlock);
  // Writes big-endian, as XFS stores its numbers, from the last byte back; bits above the width
  // are dropped.
  void Put(std::size_t off, uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i, value >>= 8) bytes[off + i] = std::byte(value & 0xFF);
  }
  void Text(std::size_t off, std::string_view s) {
    for (char c : s) bytes[off++] = std::byte(c);
  }
  // A bmbt block: leaf records of one block each, at the logical block equal to their start
  // block, or node pointers.
  void Block(uint64_t fsb, bool v5, int level, const std::vector<uint64_t>& values, uint64_t owner = 7) {
    const std::size_t at = fsb * kBlock, header = v5 ? 72 : 24;
    Text(at, v5 ? "BMA3" : "BMAP");
    Put(at + 4, level, 2);
    Put(at + 6, values.size(), 2);
    if (v5) Put(at + 56, owner, 8);
    // Pointers follow room for the most keys a block can hold, not just those in use. With 1 KiB
    // blocks that is 62 on v4 and 59 on v5, so pointers begin at byte 520 or 544.
    const std::size_t maxrecs = (kBlock - header) / 16;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (level == 0) {
        // The first word holds the logical block above 9 bits of the start block, which are zero
        // for such small numbers; the second holds the rest above a 21-bit length. Block 30 gives
        // 30 << 9 and (30 << 21) | 1.
        Put(at + header + 16 * i, values[i] << 9, 8);
        Put(at + header + 16 * i + 8, (values[i] << 21) | 1, 8);
      } else {
        Put(at + header + maxrecs * 8 + 8 * i, values[i], 8);
      }
    }
    if (v5) {
      // Comes last because the checksum covers the header and records written above. It is stored
      // little-endian, unlike the other fields.
      const uint32_t crc = XfsCrc(ByteView(bytes.data() + at, kBlock), 64);
      for (int i = 0; i < 4; ++i) bytes[at + 64 + i] = std::byte((crc >> (8 * i)) & 0xFF);
    }
  }
};

struct Volume {
  // Must stand before volume: members are built in this order, and volume takes messages when it
  // is built.
  test::RecordingMessages messages;
  CXfsVolume volume{messages};
  explicit Volume(bool v5, uint16_t inodeSize = 512) {
    XfsSuperblock& sb = volume.superblock;
    sb.blockSize = kBlock;
    sb.inodeSize = inodeSize;
    // One group of 64 blocks, as large as Image, so that a block number times kBlock is its byte
    // offset there.
    sb.agblocks = 64;
    sb.agblklog = 6;
    sb.agcount = 1;
    sb.versionNum = v5 ? 5 : 4;
  }
};

// An inode whose btree root (level, pointers) sits in a fork of forkSize bytes.
XfsInode RootInode(std::vector<std::byte>& buffer, bool v5, std::size_t forkSize, int level,
                   const std::vector<uint64_t>& pointers, int numrecs = -1) {
  buffer.assign(512, std::byte{0});
  Image tmp;
  tmp.bytes = buffer;
  const std::size_t core = v5 ? 176 : 100;
  tmp.Text(0, "IN");
  tmp.Put(4, v5 ? 3 : 2, 1);
  tmp.Put(5, 3, 1);
  // The fork offset counts units of 8 bytes: 336 is stored as 42, and on v5 176 + 336 fills the
  // 512-byte inode exactly.
  tmp.Put(82, forkSize / 8, 1);
  tmp.Put(core, level, 2);
  // The count can be set apart from the pointers, so that a root can claim more records than it
  // was given.
  tmp.Put(core + 2, numrecs < 0 ? pointers.size() : numrecs, 2);
  // Here the fork's size sets the room for keys: 192 bytes hold 11 records and 336 hold 20, so
  // pointers begin 92 or 164 bytes into the fork.
  const std::size_t maxrecs = (forkSize - 4) / 16;
  for (std::size_t i = 0; i < pointers.size(); ++i) tmp.Put(core + 4 + maxrecs * 8 + 8 * i, pointers[i], 8);
  buffer = tmp.bytes;
  XfsSuperblock sb;
  sb.inodeSize = 512;
  return *DecodeInode(ByteView(buffer), sb);
}

std::vector<uint64_t> Starts(const Volume& v, const Image& image, const XfsInode& inode, bool* ok = nullptr) {
  MemoryDevice device(image.bytes);
  auto view = OpenRangeView(device, 0, device.Size());
  std::vector<XfsExtent> extents;
  // Inode 7 is also the default owner in Block, so v5 blocks pass as this file's unless a test
  // names another owner.
  const bool read = ReadExtentMap(v.volume, *view, inode, 7, extents);
  if (ok) *ok = read;
  std::vector<uint64_t> starts;
  for (const XfsExtent& e : extents) starts.push_back(e.startBlock);
  return starts;
}

TEST(XfsBmbt, PointersWhereForkAndBlockSizePutThem) {
  for (bool v5 : {false, true}) {
    for (std::size_t forkSize : {192u, 336u}) {
      Image image;
      image.Block(10, v5, 1, {11, 12});
      image.Block(11, v5, 0, {30, 31});
      image.Block(12, v5, 0, {32});
      Volume v(v5);
      std::vector<std::byte> buffer;
      const XfsInode inode = RootInode(buffer, v5, forkSize, 2, {10});
      EXPECT_EQ(Starts(v, image, inode), (std::vector<uint64_t>{30, 31, 32})) << v5 << " " << forkSize;
    }
  }
}

TEST(XfsBmbt, HostileTreesEndAndKeepWhatIsSound) {
  Image image;
  image.Block(10, true, 1, {10, 11, 11, 12, 13});  // itself, a leaf twice, a foreign leaf, a leaf of level 1
  image.Block(11, true, 0, {30});
  image.Block(12, true, 0, {40}, /*owner=*/99);
  image.Block(13, true, 1, {11});
  Volume v(true);
  std::vector<std::byte> buffer;
  // The root adds a repeated pointer and block 500, past the 64 blocks of the image. Each is
  // passed over without ending the walk, and block 30 comes out once.
  const XfsInode inode = RootInode(buffer, true, 336, 2, {10, 10, 500});
  EXPECT_EQ(Starts(v, image, inode), std::vector<uint64_t>{30});
}

TEST(XfsBmbt, RootWithMoreRecordsThanTheForkHoldsIsReported) {
  Image image;
  Volume v(true);
  std::vector<std::byte> buffer;
  // A 192-byte fork holds 11 records: 11 is read, 12 is refused.
  bool ok = false;
  // No pointers are written, so all 11 are zero and lead to an empty block. The read still
  // succeeds: an unusable child is skipped, while an oversized root fails the whole read.
  Starts(v, image, RootInode(buffer, true, 192, 1, {}, 11), &ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(v.messages.texts.empty());
  Starts(v, image, RootInode(buffer, true, 192, 1, {}, 12), &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(v.messages.Saw("be_bb_numrecs 大于10！"));
}

}  // namespace
}  // namespace vellumar
