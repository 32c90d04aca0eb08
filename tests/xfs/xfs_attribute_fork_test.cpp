// Attribute forks in blocks, hand-made where no tool writes them: v4 leaves and nodes (the
// kernel here mounts v5 only), and the damage a reader meets (blocks unmapped or cut off,
// loops, entries outside their block, v5 blocks of another owner or a wrong checksum). What
// can be read is kept; the rest is named in NodeAttributes::unreadable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../fuzz/xfs_fuzz_volume.h"
#include "xfs/attribute_blocks.h"
#include "xfs/xfs_engine.h"
#include "xfs_test_image.h"

namespace vellumar::test {
namespace {

constexpr std::size_t kBlock = 1024;
using Values = std::vector<std::pair<std::string, std::string>>;

void Put(std::string& b, std::size_t at, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) b[at + i] = static_cast<char>(value >> (8 * (width - 1 - i)));
}

struct LeafEntry {
  std::string name, value;
  uint8_t flags = 0x01;         // local, user namespace
  uint32_t valueBlock = 0;      // without 0x01: the remote value's first block
  int nameAt = -1;              // where the name lies, when not where it belongs
};

// A v4 leaf of 1 KiB: entries from 32, names packed from the block's end.
std::string Leaf(const std::vector<LeafEntry>& entries) {
  std::string b(kBlock, '\0');
  Put(b, 8, 0xFBEE, 2);
  Put(b, 12, entries.size(), 2);
  std::size_t at = kBlock;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const LeafEntry& e = entries[i];
    std::string name(3, '\0');
    if ((e.flags & 0x01) != 0) {
      Put(name, 0, e.value.size(), 2);
      Put(name, 2, e.name.size(), 1);
      name += e.name + e.value;
    } else {
      name.resize(9);
      Put(name, 0, e.valueBlock, 4);
      Put(name, 4, e.value.size(), 4);
      Put(name, 8, e.name.size(), 1);
      name += e.name;
    }
    at -= (name.size() + 3) & ~std::size_t{3};
    b.replace(at, name.size(), name);
    Put(b, 32 + 8 * i + 4, e.nameAt < 0 ? at : static_cast<std::size_t>(e.nameAt), 2);
    Put(b, 32 + 8 * i + 6, e.flags, 1);
  }
  return b;
}

// A v4 node of the level over child blocks.
std::string Node(const std::vector<uint32_t>& children, int level = 1) {
  std::string b(kBlock, '\0');
  Put(b, 8, 0xFEBE, 2);
  Put(b, 12, children.size(), 2);
  Put(b, 14, level, 2);
  for (std::size_t i = 0; i < children.size(); ++i) Put(b, 16 + 8 * i + 4, children[i], 4);
  return b;
}

// The fuzz targets' small v4 volume: inode 16 a file whose attribute fork (di_forkoff 15, in
// extents) maps logical blocks [0, mapped) to fs blocks from 8, holding blocks[i] at block
// 8 + i. The device keeps deviceBytes of it.
NodeAttributes Read(const std::vector<std::string>& blocks, uint64_t mapped, std::size_t deviceBytes = 128 * kBlock) {
  std::string bytes(128 * kBlock, '\0');
  std::string inode(256, '\0');
  inode.replace(0, 2, "IN");
  Put(inode, 2, 0x81A4, 2);
  Put(inode, 4, 2, 1);   // version
  Put(inode, 5, 2, 1);   // data fork in extents (none)
  Put(inode, 80, 1, 2);  // one attribute extent
  Put(inode, 82, 15, 1);
  Put(inode, 83, 2, 1);
  // The extent record: startoff 0, startblock 8 (all in the second word), blockcount mapped.
  Put(inode, 220, 0, 8);
  Put(inode, 228, (uint64_t{8} << 21) | mapped, 8);
  bytes.replace(4 * kBlock, inode.size(), inode);
  for (std::size_t i = 0; i < blocks.size(); ++i) bytes.replace((8 + i) * kBlock, blocks[i].size(), blocks[i]);
  bytes.resize(deviceBytes);
  RecordingMessages messages;
  const fuzz::SmallXfsEngine volume(fuzz::Bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), false,
                                    messages);
  return volume.engine.UserAttributes(fuzz::SmallXfsEngine::File());
}

TEST(XfsAttributeFork, LeavesNodesAndRemoteValuesOfV4) {
  std::string remote(1500, '\0');
  for (std::size_t i = 0; i < remote.size(); ++i) remote[i] = static_cast<char>(i * 7);
  const std::string leaf = Leaf({{"color", "blue"},
                                 {"secret", "no", 0x03},
                                 {"label", "x", 0x05},
                                 {"half", "h", 0x81},
                                 {"big", remote, 0x00, 1}});
  const std::string second = Leaf({{"b", "2"}, {"c", ""}});
  const struct {
    const char* what;
    std::vector<std::string> blocks;
    uint64_t mapped;
    std::size_t deviceBytes;
    Values values;
    std::string unreadable;  // a part of the reason; empty: none
  } cases[] = {
      {"a leaf with a remote value over two blocks",
       {leaf, remote.substr(0, kBlock), remote.substr(kBlock)}, 3, 128 * kBlock,
       {{"color", "blue"}, {"big", remote}}, ""},
      {"a node over two leaves", {Node({1, 2}), Leaf({{"a", "1"}}), second}, 3, 128 * kBlock,
       {{"a", "1"}, {"b", "2"}, {"c", ""}}, ""},
      {"a node over two levels", {Node({1}, 2), Node({2}), second}, 3, 128 * kBlock, {{"b", "2"}, {"c", ""}}, ""},
      {"a child beyond the fork's map", {Node({1, 5}), Leaf({{"a", "1"}})}, 2, 128 * kBlock, {{"a", "1"}},
       "attribute block 5 is not mapped"},
      {"a node listing itself", {Node({0, 1}), Leaf({{"a", "1"}})}, 2, 128 * kBlock, {{"a", "1"}}, "reached twice"},
      {"a child of the wrong level", {Node({1}, 2), Leaf({{"a", "1"}})}, 2, 128 * kBlock, {{"a", "1"}},
       "a leaf where a node belongs"},
      {"a node of level 0", {Node({1}, 0), Leaf({{"a", "1"}})}, 2, 128 * kBlock, {}, "a node level of 0"},
      {"a remote value on a device cut short", {leaf, remote.substr(0, kBlock), remote.substr(kBlock)}, 3,
       9 * kBlock + 100, {{"color", "blue"}}, "a remote value: attribute block 1 is unreadable"},
      {"a name outside its block", {Leaf({{"a", "1"}, {"far", "x", 0x01, 0, 1022}})}, 1, 128 * kBlock, {{"a", "1"}},
       "outside its block"},
      {"no leaf or node at block 0", {std::string(kBlock, 'z')}, 1, 128 * kBlock, {}, "no attribute leaf or node"},
  };
  for (const auto& c : cases) {
    const NodeAttributes read = Read(c.blocks, c.mapped, c.deviceBytes);
    EXPECT_EQ(read.values, c.values) << c.what;
    if (c.unreadable.empty()) {
      EXPECT_EQ(read.unreadable, "") << c.what;
    } else {
      EXPECT_NE(read.unreadable.find(c.unreadable), std::string::npos) << c.what << ": " << read.unreadable;
    }
  }
}

// v5 blocks are trusted only with their owner, uuid and checksum; remote v5 blocks only with
// their "XARM" header telling the part they hold.
TEST(XfsAttributeFork, V5BlocksAreCheckedBeforeUse) {
  XfsAttributeBlockCheck check{true, 131, {}};
  check.uuid[0] = 0x42;
  std::string block(4096, '\0');
  Put(block, 8, 0x3BEE, 2);
  Put(block, 48, 131, 8);
  block[32] = 0x42;
  const auto decode = [&](const std::string& b) {
    return DecodeAttributeBlock(ByteView(b.data(), b.size()), check);
  };
  EXPECT_EQ(decode(block).damage, "an attribute block failing its checksum");
  std::string other = block;
  Put(other, 48, 132, 8);
  EXPECT_EQ(decode(other).damage, "an attribute block of another inode");
  EXPECT_EQ(decode(other).kind, XfsAttributeBlock::Kind::kUnknown);

  EXPECT_EQ(RemoteValueBlocks(65536, 4096, true), 17u);
  EXPECT_EQ(RemoteValueBlocks(65536, 4096, false), 16u);
  std::string value, why;
  std::string raw(2 * 4096, 'v');
  EXPECT_FALSE(DecodeRemoteValue(ByteView(raw.data(), raw.size()), 4096, 5000, check, value, why));
  EXPECT_EQ(why, "a remote value block without its header");
  check.v5 = false;
  EXPECT_TRUE(DecodeRemoteValue(ByteView(raw.data(), raw.size()), 4096, 5000, check, value, why));
  EXPECT_EQ(value, std::string(5000, 'v'));
  EXPECT_FALSE(DecodeRemoteValue(ByteView(raw.data(), 4096), 4096, 5000, check, value, why));
}

}  // namespace
}  // namespace vellumar::test
