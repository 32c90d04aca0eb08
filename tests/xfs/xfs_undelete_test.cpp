// The deleted-file scan on hostile copies of undelete-v5 (a kernel-filled v5 volume with files
// deleted after a remount): freed inodes whose leftover maps were rewritten, their CRCs made
// good again, so that only the scan's own checks stand between them and a wrong recovery.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "support/engine_read.h"
#include "support/node_tree.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "xfs/crc32c.h"
#include "xfs/deleted_scan.h"
#include "xfs/extent_map.h"
#include "xfs/inode.h"
#include "xfs/xfs_engine.h"
#include "xfs_test_image.h"

namespace vellumar::test {
namespace {

// Unpacks a compressed volume image into memory, scans it untouched to learn block numbers, nodes
// and expected bytes, then edits the raw metadata and scans the result as a second volume. The
// byte helpers write on-disk fields directly into the image buffer, and Scan builds a device, view
// and engine over whatever buffer it is given. The untouched scan has to stay alive while the
// edits are made, because the volume, nodes and maps they consult belong to it.
const std::string kFixtures = std::string(VELLUMAR_SOURCE_DIR) + "/tests/fixtures/xfs/";

// xz writes the image to standard output, which is captured whole. A failed run is only recorded
// here and the function still returns, so callers assert that the result is not empty.
std::vector<std::byte> Decompressed(const std::string& name) {
  const ToolResult r = RunTool({"xz", "-dc", kFixtures + name + ".img.xz"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::byte> bytes(r.out.size());
  std::memcpy(bytes.data(), r.out.data(), r.out.size());
  return bytes;
}

// Paths in the JSON list start with a slash, unlike the keys of TreePaths. An unknown path records
// a failure and yields 0.
unsigned long long DeletedInode(const std::string& path) {
  std::ifstream in(kFixtures + "undelete-v5.json");
  const auto doc = nlohmann::json::parse(in);
  for (const auto& e : doc["deleted"]) {
    if (e["path"] == path) return e["inode"].get<unsigned long long>();
  }
  ADD_FAILURE() << "no deleted " << path;
  return 0;
}

void PutBe(std::vector<std::byte>& b, uint64_t at, uint64_t value, int width) {
  // Fills from the last byte backwards, giving big-endian order: value 0x0102 with width 2 is
  // stored as 01 02. Higher bits that do not fit the width are dropped, and the caller must keep
  // at + width inside the buffer.
  for (int i = width - 1; i >= 0; --i, value >>= 8) b[at + i] = static_cast<std::byte>(value & 0xFF);
}

// A packed extent record at byte at.
void PutExtent(std::vector<std::byte>& b, uint64_t at, uint64_t logical, uint64_t fsb, uint64_t count) {
  // The start block straddles the two words: its upper 9 bits end the first, its lower 43 bits
  // begin the second above a 21-bit count. Logical 1, block 5, count 1 gives 512 and 10485761. The
  // top bit, the unwritten flag, stays 0.
  PutBe(b, at, (logical << 9) | (fsb >> 43), 8);
  PutBe(b, at + 8, (fsb << 21) | count, 8);
}

// Members are destroyed in reverse order, so the engine goes before the messages, view and device
// it was built on. Keep that order when adding fields.
struct Scanned {
  std::unique_ptr<MemoryDevice> device;
  std::unique_ptr<VolumeView> view;
  RecordingMessages messages;
  std::unique_ptr<XfsEngine> engine;
};

void Scan(std::vector<std::byte> bytes, Scanned& s) {
  s.device = std::make_unique<MemoryDevice>(std::move(bytes));
  s.view = OpenRangeView(*s.device, 0, s.device->Size());
  s.engine = std::make_unique<XfsEngine>(*s.view, s.messages);
  NullProgress progress;
  // A failed assertion leaves only this function; the calling test carries on.
  ASSERT_TRUE(s.engine->Build(ScanKind::kDeleted, progress));
}

long Count(const std::vector<std::string>& texts, const std::string& text) {
  // Matching by prefix also counts a message that has a repeat count appended.
  return std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.starts_with(text); });
}

TEST(XfsUndeleteHostile, ReusedBlocksBeyondTheVolumeAndLoopsAreRefusedAndReportedOnce) {
  std::vector<std::byte> bytes = Decompressed("undelete-v5");
  ASSERT_FALSE(bytes.empty());
  Scanned pristine;
  Scan(bytes, pristine);
  const CXfsVolume& volume = pristine.engine->Volume();
  const XfsSuperblock& sb = volume.superblock;
  // A live file's first block, and two freed inodes to rewrite.
  const auto live = TreePaths(volume.rootNode).at("docs/report-00.txt");
  std::vector<std::byte> inodeBytes;
  ASSERT_TRUE(volume.ReadInodeBytes(*pristine.view, live->number, inodeBytes));
  std::vector<XfsExtent> liveExtents;
  ASSERT_TRUE(ReadExtentMap(volume, *pristine.view, *DecodeInode(ByteView(inodeBytes), sb), live->number, liveExtents));
  const uint64_t liveBlock = liveExtents.at(0).startBlock;
  const std::string liveBytes = Deliver(*pristine.engine, *live).bytes;

  const uint64_t overlapping = DeletedInode("/docs/report-03.txt");
  const uint64_t looping = DeletedInode("/docs/report-17.txt");
  // A block number holds the group above agblklog bits. Groups run from 0 to agcount - 1, so with
  // 4 groups and agblklog 16 this is 0x40000, the start of a fifth.
  const uint64_t beyond = uint64_t{sb.agcount} << sb.agblklog;  // group number past the last
  uint64_t at = 0;
  ASSERT_TRUE(volume.InodeToOffset(overlapping, at));
  // The data fork of a v5 inode starts at byte 176, with 16 bytes per extent record. The first
  // record now claims the live file's block and the second a block outside the volume.
  PutExtent(bytes, at + 176, 0, liveBlock, 1);
  PutExtent(bytes, at + 192, 1, beyond + 5, 1);
  // Clears the third record, so nothing of the old map remains in that slot.
  PutBe(bytes, at + 208, 0, 8);
  PutBe(bytes, at + 216, 0, 8);
  // Must run after the last edit to the structure it covers. The checksum is stored little-endian,
  // unlike the other fields written here, so PutBe would not do.
  const auto fixCrc = [&](uint64_t offset, std::size_t length, std::size_t crcAt) {
    const uint32_t crc = XfsCrc(ByteView(bytes.data() + offset, length), crcAt);
    for (int i = 0; i < 4; ++i) bytes[offset + crcAt + i] = static_cast<std::byte>((crc >> (8 * i)) & 0xFF);
  };
  fixCrc(at, sb.inodeSize, 100);
  // A root of level 2 whose only child, a level-1 block of this inode, points at itself.
  ASSERT_TRUE(volume.InodeToOffset(looping, at));
  const auto node17 = TreePaths(pristine.engine->Root()).at("docs/report-17.txt");
  // Handles of deleted nodes count from 1, hence the index less one.
  const XfsDeletedData& old = volume.deletedData.at(node17->handle - 1);
  const uint64_t self = old.extents.at(0).startBlock;
  // In a tree root the pointers follow room for the full number of 8-byte keys, not just those in
  // use. With 512-byte inodes that is (512 - 176 - 4) / 16 = 20 keys, so the pointer goes to 176 +
  // 4 + 160 = 340.
  const std::size_t maxrecs = (sb.inodeSize - 176 - 4) / 16;
  std::fill(bytes.begin() + static_cast<long>(at + 176), bytes.begin() + static_cast<long>(at + sb.inodeSize),
            std::byte{0});
  // Level 2 with one record. Its key is the zero left by the fill, so the child starts at logical
  // block 0.
  PutBe(bytes, at + 176, 2, 2);
  PutBe(bytes, at + 178, 1, 2);
  PutBe(bytes, at + 176 + 4 + maxrecs * 8, self, 8);
  fixCrc(at, sb.inodeSize, 100);
  uint64_t block = 0;
  ASSERT_TRUE(volume.BlockToOffset(self, block));
  std::fill(bytes.begin() + static_cast<long>(block), bytes.begin() + static_cast<long>(block + sb.blockSize),
            std::byte{0});
  std::memcpy(bytes.data() + block, "BMA3", 4);
  PutBe(bytes, block + 4, 1, 2);
  PutBe(bytes, block + 6, 1, 2);
  // All ones in both sibling fields means no neighbour on either side.
  PutBe(bytes, block + 8, ~uint64_t{0}, 8);
  PutBe(bytes, block + 16, ~uint64_t{0}, 8);
  PutBe(bytes, block + 56, looping, 8);
  // Pointers again follow the full key area: for 4096-byte blocks (4096 - 72) / 16 = 251 keys,
  // which puts this one at 72 + 2008 = 2080.
  PutBe(bytes, block + 72 + ((sb.blockSize - 72) / 16) * 8, self, 8);

  Scanned hostile;
  Scan(std::move(bytes), hostile);
  const auto paths = TreePaths(hostile.engine->Root());
  const FsNode* found = nullptr;
  for (const auto& [path, node] : paths) {
    if (node->number == overlapping) found = node;
    EXPECT_NE(node->number, looping) << path << ": a map of no extents is nothing to offer";
  }
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->NodeType(), node_type::kDeletedFile);
  const DeliveredNode got = Deliver(*hostile.engine, *found);
  // One block belongs to a live file and the other does not exist, so the whole size must be
  // reported unreadable.
  EXPECT_EQ(got.deliveredBytes, 0u) << "the live file's block was delivered as the deleted file's";
  EXPECT_EQ(got.result.unreadableBytes, found->size);
  EXPECT_EQ(got.bytes.find(liveBytes.substr(0, 64)), std::string::npos);
  EXPECT_EQ(Count(hostile.messages.texts, "已删除文件的区段超出卷，已忽略！"), 1);
  // Besides the four files the kernel's writes took over, one message and one count.
  EXPECT_EQ(Count(hostile.messages.texts, "已删除文件的部分数据块已被重新使用，不能完整恢复！"), 2);
  EXPECT_TRUE(hostile.messages.Saw("已删除文件的部分数据块已被重新使用，不能完整恢复！ (共 5 次)"));
}

// The name of a deleted file taken from a directory block whose checksum fails is not trusted:
// its bytes are still delivered, the file is called damaged and the failure reported once.
TEST(XfsUndeleteHostile, ANameFromABlockWithABadChecksumMakesTheFileDamaged) {
  std::vector<std::byte> bytes = Decompressed("undelete-v5");
  ASSERT_FALSE(bytes.empty());
  const uint64_t number = DeletedInode("/docs/report-03.txt");
  Scanned pristine;
  Scan(bytes, pristine);
  // Searches by inode number, so the file is found even if its name or folder comes out
  // differently.
  const auto named = [number](const XfsEngine& engine) -> const FsNode* {
    for (const auto& [path, node] : TreePaths(engine.Root())) {
      if (node->number == number) return node;
    }
    return nullptr;
  };
  const FsNode* before = named(*pristine.engine);
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(before->name, "report-03.txt");
  const DeliveredNode whole = Deliver(*pristine.engine, *before);
  EXPECT_EQ(whole.result.damage, "");

  // Every directory block holding the name: its log sequence number changed, the CRC left.
  const uint32_t blockSize = pristine.engine->Volume().superblock.blockSize;
  const std::string_view name = "report-03.txt";
  // A view over the same buffer, so it sees the edits below and must not be used once bytes has
  // been moved away.
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  int spoiled = 0;
  for (std::size_t at = all.find(name); at != std::string_view::npos; at = all.find(name, at + 1)) {
    // Rounds down to the block start: a hit at 10000 with 4096-byte blocks gives 8192. Blocks
    // without a directory data magic are skipped, since the name may also occur elsewhere in the
    // image.
    const std::size_t block = at - at % blockSize;
    if (all.substr(block, 4) != "XDB3" && all.substr(block, 4) != "XDD3") continue;
    // Inverting a byte is sure to change it, and this field lies under the checksum but outside
    // the entries, so the name itself stays readable.
    bytes[block + 16] = ~bytes[block + 16];
    ++spoiled;
  }
  // Without at least one altered block the second scan would prove nothing.
  ASSERT_GT(spoiled, 0);

  Scanned hostile;
  Scan(std::move(bytes), hostile);
  const FsNode* after = named(*hostile.engine);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->name, "report-03.txt");
  const DeliveredNode got = Deliver(*hostile.engine, *after);
  EXPECT_EQ(got.result.damage, "named by a directory block whose checksum failed");
  EXPECT_EQ(got.bytes, whole.bytes) << "the bytes do not rest on the name";
  EXPECT_GE(Count(hostile.messages.texts, "目录块校验和错误"), 1);
}

}  // namespace
}  // namespace vellumar::test
