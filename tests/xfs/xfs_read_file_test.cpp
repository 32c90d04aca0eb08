// The reader of a file's bytes on hand-made extent maps no tool writes: records out of order,
// overlapping records, extents outside the volume, a volume cut short, unwritten extents.
// Whatever the map, the sink gets increasing, non-overlapping ranges below the size, and the
// same bytes whether the node is a bare one or one the tree made from the inode (which keeps
// the extent of a file that lies in one).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../fuzz/xfs_fuzz_volume.h"
#include "xfs/xfs_engine.h"
#include "xfs_test_image.h"

namespace vellumar::test {
namespace {

constexpr uint64_t kBlock = 1024;

struct Record {
  uint64_t logical, start, count;
  bool unwritten = false;
};

// The bytes of the fuzz targets' small v4 volume (two groups of 64 blocks of 1 KiB, 256-byte
// inodes): inode 16 (block 4) a regular file of the size with the extent records, block b of
// the data filled with the letter 'a' + b % 26. The device holds deviceBytes of it.
std::vector<std::byte> Volume(uint64_t size, const std::vector<Record>& records, uint64_t deviceBytes = 128 * kBlock) {
  std::vector<std::byte> bytes(128 * kBlock);
  for (uint64_t b = 8; b < 128; ++b) {
    std::fill_n(bytes.begin() + static_cast<long>(b * kBlock), kBlock, std::byte('a' + b % 26));
  }
  std::byte* inode = bytes.data() + 4 * kBlock;
  std::fill_n(inode, 256, std::byte{0});
  auto put = [&](std::size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) inode[at + i] = std::byte(value >> (8 * (width - 1 - i)));
  };
  put(0, 0x494E, 2);  // "IN"
  put(2, 0x81A4, 2);
  put(4, 2, 1);  // version
  put(5, 2, 1);  // extents
  put(56, size, 8);
  put(76, records.size(), 4);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    put(100 + 16 * i, (uint64_t{r.unwritten} << 63) | (r.logical << 9) | (r.start >> 43), 8);
    put(108 + 16 * i, (r.start << 21) | r.count, 8);
  }
  bytes.resize(deviceBytes);
  return bytes;
}

struct Delivery {
  std::string bytes;                                      // zeros where nothing came
  std::vector<std::pair<uint64_t, uint64_t>> unreadable;  // offset, length
  NodeReadResult result;
};

class OrderedSink : public ByteSink {
 public:
  explicit OrderedSink(Delivery& out) : out_(out) {}
  bool Write(uint64_t offset, std::span<const std::byte> data) override {
    Next(offset, data.size());
    std::memcpy(out_.bytes.data() + offset, data.data(), data.size());
    return true;
  }
  void Unreadable(uint64_t offset, uint64_t length) override {
    Next(offset, length);
    out_.unreadable.emplace_back(offset, length);
  }

 private:
  void Next(uint64_t offset, uint64_t length) {
    EXPECT_GE(offset, end_) << "a range before the end of the last one";
    EXPECT_LE(offset + length, out_.bytes.size()) << "a range past the size";
    ASSERT_LE(offset + length, out_.bytes.size());
    end_ = offset + length;
  }
  Delivery& out_;
  uint64_t end_ = 0;
};

Delivery Read(uint64_t size, const std::vector<Record>& records, uint64_t deviceBytes, bool nodeOfTheTree) {
  RecordingMessages messages;
  fuzz::SmallXfsEngine volume(Volume(size, records, deviceBytes), false, messages);
  FsNode node = fuzz::SmallXfsEngine::File(size);
  if (nodeOfTheTree) {
    EXPECT_TRUE(volume.TreeNode(node));
  }
  Delivery out;
  out.bytes.assign(size, '\0');
  OrderedSink sink(out);
  out.result = volume.engine.ReadFile(node, sink);
  return out;
}

// The letters of blocks, a block each.
std::string Blocks(const std::vector<uint64_t>& blocks) {
  std::string s;
  for (uint64_t b : blocks)
    s += b == 0 ? std::string(kBlock, '\0') : std::string(kBlock, static_cast<char>('a' + b % 26));
  return s;
}

TEST(XfsReadFile, AnyMapDeliversInFileOrderAndReportsWhatIsMissing) {
  using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;
  const struct {
    const char* what;
    uint64_t size;
    std::vector<Record> records;
    uint64_t deviceBytes;
    std::string bytes;
    Ranges unreadable;
  } cases[] = {
      {"records out of order", 4 * kBlock, {{2, 20, 2}, {0, 10, 2}}, 128 * kBlock, Blocks({10, 11, 20, 21}), {}},
      {"overlapping records: the first in file order wins",
       4 * kBlock,
       {{0, 10, 3}, {1, 30, 3}},
       128 * kBlock,
       Blocks({10, 11, 12, 32}),
       {}},
      {"an extent outside the groups",
       2 * kBlock,
       {{0, 10, 1}, {1, 200, 1}},
       128 * kBlock,
       Blocks({10, 0}),
       {{kBlock, kBlock}}},
      {"an extent past the end of a cut volume",
       2 * kBlock,
       {{0, 10, 1}, {1, 127, 1}},
       127 * kBlock + 512,
       Blocks({10, 0}),
       {{kBlock, kBlock}}},
      {"unwritten extents and holes read as zeros",
       3 * kBlock,
       {{0, 10, 1, true}, {2, 12, 1}},
       128 * kBlock,
       Blocks({0, 0, 12}),
       {}},
      {"the last block cut to the size",
       kBlock + 10,
       {{0, 10, 2}},
       128 * kBlock,
       Blocks({10, 11}).substr(0, kBlock + 10),
       {}},
      {"one extent short of the size: a hole after it", 2 * kBlock, {{0, 10, 1}}, 128 * kBlock, Blocks({10, 0}), {}},
      {"one extent from the second block: a hole before it",
       2 * kBlock,
       {{1, 10, 1}},
       128 * kBlock,
       Blocks({0, 10}),
       {}},
      {"one unwritten extent", kBlock, {{0, 10, 1, true}}, 128 * kBlock, Blocks({0}), {}},
      {"one extent outside the groups", kBlock, {{0, 200, 1}}, 128 * kBlock, Blocks({0}), {{0, kBlock}}},
      {"one extent past the end of a cut volume",
       2 * kBlock,
       {{0, 126, 2}},
       127 * kBlock + 512,
       Blocks({126, 0}),
       {{kBlock, kBlock}}},
  };
  for (const auto& c : cases) {
    for (const bool nodeOfTheTree : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (nodeOfTheTree ? ", a node of the tree" : ", a bare node"));
      const Delivery d = Read(c.size, c.records, c.deviceBytes, nodeOfTheTree);
      EXPECT_TRUE(d.result.ok) << d.result.reason;
      EXPECT_EQ(d.bytes, c.bytes);
      EXPECT_EQ(d.unreadable, c.unreadable);
      uint64_t unreadable = 0;
      for (const auto& [offset, length] : c.unreadable) unreadable += length;
      EXPECT_EQ(d.result.unreadableBytes, unreadable);
    }
  }
}

}  // namespace
}  // namespace vellumar::test
