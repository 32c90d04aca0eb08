// Directory parsers on hand-built forks and blocks: the edge cases no tool writes on purpose.
#include <gtest/gtest.h>

#include "xfs/directory.h"

namespace vellumar {
namespace {

// Zero-filled bytes that the tests patch by offset. Neither method checks bounds, so the size
// given here must cover whatever is written later.
struct Buffer {
  std::vector<std::byte> data;
  explicit Buffer(std::size_t n) : data(n) {}
  // Writes big-endian, the byte order of XFS on disk: the loop fills the field from its last byte
  // while shifting the value down. Put(2, 128, 4) gives 00 00 00 80. Bits above the width are
  // dropped.
  void Put(std::size_t off, uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i, value >>= 8) data[off + i] = std::byte(value & 0xFF);
  }
  void Text(std::size_t off, std::string_view s) {
    for (char c : s) data[off++] = std::byte(c);
  }
};

// Short-form fork with 4- or 8-byte inode numbers and optional ftype bytes.
Buffer Shortform(std::size_t forkSize, const std::vector<std::string>& names, bool wide, bool ftype, int count = -1) {
  Buffer b(forkSize);
  const int width = wide ? 8 : 4;
  // A count of 0 or more replaces the real one, so a test can claim entries that were not written;
  // the default of -1 keeps the number of names.
  b.Put(0, count < 0 ? names.size() : count, 1);
  // A nonzero second byte marks 8-byte inode numbers, for the parent as well as for the entries.
  b.Put(1, wide ? names.size() : 0, 1);
  b.Put(2, 128, width);
  std::size_t p = 2 + width;
  uint64_t inode = 200;
  for (const auto& n : names) {
    b.Put(p, n.size(), 1);
    // The two bytes between name length and name stay zero, so the name begins three bytes into
    // the entry.
    b.Text(p + 3, n);
    if (ftype) b.Put(p + 3 + n.size(), 1, 1);
    // Wide numbers lie above 2^40, so a parser that took only four of the eight bytes would return
    // a wrong number.
    b.Put(p + 3 + n.size() + (ftype ? 1 : 0), wide ? (uint64_t{1} << 40) + inode : inode, width);
    p += 3 + n.size() + (ftype ? 1 : 0) + width;
    ++inode;
  }
  return b;
}

TEST(XfsShortformDir, EntriesByInodeWidthAndFtype) {
  for (bool wide : {false, true}) {
    for (bool ftype : {false, true}) {
      const Buffer b = Shortform(156, {"a", "bb", std::string(40, 'c')}, wide, ftype);
      XfsShortformDir dir;
      ASSERT_TRUE(ParseShortformDir(ByteView(b.data), ftype, dir));
      ASSERT_EQ(dir.entries.size(), 3u);
      EXPECT_EQ(dir.entries[2].name, std::string(40, 'c'));
      EXPECT_EQ(dir.entries[1].inode, (wide ? (uint64_t{1} << 40) : 0) + 201);
      EXPECT_EQ(dir.entries[0].fileType, ftype ? 1 : 0);
      EXPECT_EQ(dir.parent, 128u);
    }
  }
}

TEST(XfsShortformDir, CountLimitComesFromTheForkSize) {
  // A 512-byte v3 inode's fork holds 336 bytes: 20 one-letter entries (8 bytes each after
  // the 6-byte header) fit, a count no fork could hold is refused, and an entry that runs
  // past the fork ends the list.
  std::vector<std::string> names(20, "x");
  XfsShortformDir dir;
  EXPECT_TRUE(ParseShortformDir(ByteView(Shortform(336, names, false, false).data), false, dir));
  EXPECT_EQ(dir.entries.size(), 20u);
  // After the 6-byte header, 330 bytes hold at most 41 entries of the smallest size, 8 bytes, so
  // 42 is one too many.
  EXPECT_FALSE(ParseShortformDir(ByteView(Shortform(336, names, false, false, 42).data), false, dir));
  // Unpatched, the list ends at 6 + 8 + 207 + 8 = 229, inside the 230 bytes, so only the patched
  // length can cut it short. With 250 the second name would end at 14 + 3 + 250 = 267.
  Buffer cut = Shortform(230, {"a", std::string(200, 'b'), "c"}, false, false);
  cut.Put(6 + 8, 250, 1);  // the second entry's name now runs past the fork
  ASSERT_TRUE(ParseShortformDir(ByteView(cut.data), false, dir));
  // dir is reused from the calls above, so a size of 1 also requires the parser to drop earlier
  // entries.
  EXPECT_EQ(dir.entries.size(), 1u);
}

// A data or block directory block; entries are (inode, name) and "-N" makes a free region
// of N bytes.
struct BlockBuilder {
  Buffer b;
  bool v5, ftype;
  // Offset of the next entry or free region. It starts behind the header and moves on by the full
  // length of each piece, so calls must follow on-disk order.
  std::size_t p;
  BlockBuilder(std::size_t size, const char* magic, bool v5In, bool ftypeIn)
      : b(size), v5(v5In), ftype(ftypeIn), p(v5In ? 64 : 16) {
    b.Text(0, magic);
  }
  std::size_t Add(uint64_t inode, const std::string& name) {
    // Inode number (8), name length (1), name, optional file type (1) and tag (2), rounded up to
    // 8. With ftype, a 5-byte name needs 17 bytes and takes 24.
    const std::size_t size = (11 + name.size() + (ftype ? 1 : 0) + 7) & ~std::size_t{7};
    b.Put(p, inode, 8);
    b.Put(p + 8, name.size(), 1);
    b.Text(p + 9, name);
    // The tag fills the last two bytes, after any padding, and repeats the entry's own offset in
    // the block.
    b.Put(p + size - 2, p, 2);
    const std::size_t at = p;
    p += size;
    return at;
  }
  // The 0xFFFF mark stands where an entry would have the top bytes of its inode number, which is
  // how the two are told apart. The length should be a multiple of 8; nothing here enforces that.
  void Free(std::size_t length) {
    b.Put(p, 0xFFFF, 2);
    b.Put(p + 2, length, 2);
    b.Put(p + length - 2, p, 2);
    p += length;
  }
  // Only the count is written. The leaf records it announces would sit just before these last
  // eight bytes and stay zero.
  void Tail(uint32_t leafCount) { b.Put(b.data.size() - 8, leafCount, 4); }
};

XfsSuperblock Volume(bool v5, bool ftype) {
  XfsSuperblock sb;
  sb.versionNum = v5 ? 5 : 4;
  if (v5)
    sb.featuresIncompat = ftype ? 1 : 0;
  else
    sb.features2 = ftype ? 0x200 : 0;
  return sb;
}

TEST(XfsDirBlock, EntriesOfBlockAndDataBlocks) {
  for (bool v5 : {false, true}) {
    for (bool ftype : {false, true}) {
      BlockBuilder d(4096, v5 ? "XDB3" : "XD2B", v5, ftype);
      d.Add(300, ".");
      d.Add(128, "..");
      d.Free(32);
      d.Add(301, "after-free");
      d.Add(302, std::string(200, 'L'));  // names of 128 bytes and more are valid
      d.Add(303, "last");
      // Three names plus the two dot entries. The space after "last" is zero and not marked free,
      // so a walk that went on would meet a name length of 0, which counts as damage.
      d.Tail(3 + 2);  // the leaf count bounds the entries: nothing past the third is read
      XfsDirBlock block;
      ASSERT_TRUE(ParseDirBlock(ByteView(d.b.data), Volume(v5, ftype), block));
      EXPECT_EQ(block.kind, XfsDirBlockKind::kBlock);
      EXPECT_TRUE(block.hasDotEntries);
      EXPECT_EQ(block.dotInode, 300u);
      ASSERT_EQ(block.entries.size(), 3u) << v5 << ftype;
      EXPECT_EQ(block.entries[1].name.size(), 200u);
      EXPECT_EQ(block.entries[2].inode, 303u);
      EXPECT_FALSE(block.damaged);
    }
  }
}

TEST(XfsDirBlock, OnlyDotEntriesYieldNoChild) {
  BlockBuilder d(4096, "XD2B", false, false);
  d.Add(300, ".");
  d.Add(128, "..");
  d.Tail(2);
  XfsDirBlock block;
  ASSERT_TRUE(ParseDirBlock(ByteView(d.b.data), Volume(false, false), block));
  EXPECT_TRUE(block.entries.empty());
}

TEST(XfsDirBlock, NonFirstDataBlockAndEntrySizes) {
  // Without "." and "..", entries start right after the header; a name of 5 bytes takes
  // 16 bytes, 6 takes 24, 14 takes 32.
  BlockBuilder d(4096, "XD2D", false, false);
  const std::size_t a = d.Add(10, "fiveb");
  const std::size_t b = d.Add(11, "sixbyt");
  const std::size_t c = d.Add(12, "fourteen-bytes");
  const std::size_t e = d.Add(13, "z");
  EXPECT_EQ(b - a, 16u);
  EXPECT_EQ(c - b, 24u);
  EXPECT_EQ(e - c, 32u);
  // A data block has no tail to bound the walk, so one free region must cover the rest, here 4096
  // - 104 = 3992 bytes.
  d.Free(4096 - d.p);
  XfsDirBlock block;
  ASSERT_TRUE(ParseDirBlock(ByteView(d.b.data), Volume(false, false), block));
  EXPECT_EQ(block.kind, XfsDirBlockKind::kData);
  EXPECT_FALSE(block.hasDotEntries);
  EXPECT_EQ(block.entries.size(), 4u);
  EXPECT_FALSE(block.damaged);
}

TEST(XfsDirBlock, UnsoundEntriesEndTheBlock) {
  const struct {
    const char* what;
    bool v5;
    // Runs on the finished block and receives the offset of "two", which has a sound entry on
    // either side.
    std::function<void(BlockBuilder&, std::size_t second)> damage;
  } cases[] = {
      {"name length 0", false, [](BlockBuilder& d, std::size_t s) { d.b.Put(s + 8, 0, 1); }},
      {"runs past the block", false,
       [](BlockBuilder& d, std::size_t s) {
         // In this block the second entry starts at 32; 11 + 255 rounds up to 272 bytes, which
         // ends beyond 256.
         d.b.Put(s + 8, 255, 1);
         d.b.Put(s, 0, 8);
       }},
      {"v5 tag differs", true, [](BlockBuilder& d, std::size_t s) { d.b.Put(s + 14, 0x1234, 2); }},
      {"free region of odd length", false,
       [](BlockBuilder& d, std::size_t s) {
         d.b.Put(s, 0xFFFF, 2);
         // 12 is not a multiple of 8, so whatever follows would start off the 8-byte grid.
         d.b.Put(s + 2, 12, 2);
       }},
  };
  for (const auto& c : cases) {
    BlockBuilder d(256, c.v5 ? "XDD3" : "XD2D", c.v5, false);
    d.Add(10, "one");
    const std::size_t second = d.Add(11, "two");
    d.Add(12, "three");
    d.Free(256 - d.p);
    c.damage(d, second);
    XfsDirBlock block;
    // Damage inside a block is not a failed parse: the call returns true and reports it through
    // the flag.
    ASSERT_TRUE(ParseDirBlock(ByteView(d.b.data), Volume(c.v5, false), block));
    EXPECT_TRUE(block.damaged) << c.what;
    // Only "one" is kept. "three" is intact, but its position follows from the length of the
    // damaged piece before it.
    EXPECT_EQ(block.entries.size(), 1u) << c.what;
  }
}

TEST(XfsDirBlock, TailCountLargerThanTheBlockIsDamage) {
  BlockBuilder d(4096, "XD2B", false, false);
  d.Add(300, ".");
  d.Add(128, "..");
  // 100000 leaf records of 8 bytes would need 800000 bytes, far more than the block has.
  d.Tail(100000);
  XfsDirBlock block;
  ASSERT_TRUE(ParseDirBlock(ByteView(d.b.data), Volume(false, false), block));
  EXPECT_TRUE(block.damaged);
  EXPECT_TRUE(block.entries.empty());
  EXPECT_FALSE(ParseDirBlock(ByteView(d.b.data).Sub(1), Volume(false, false), block));
}

}  // namespace
}  // namespace vellumar
