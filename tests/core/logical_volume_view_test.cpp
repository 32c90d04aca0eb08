// Logical volumes mapped through their segments onto physical volumes held in memory.
#include "core/logical_volume_view.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vellumar {
namespace {

constexpr uint32_t kExtent = 8;   // sectors
constexpr uint32_t kChunk = 2;    // sectors per stripe chunk
constexpr uint64_t kPeStart = 4;  // sectors before the first extent on each PV

// A PV whose every sector names the PV and the sector: "<tag>:<sector>".
std::vector<std::byte> Pv(char tag, uint64_t sectors) {
  std::vector<std::byte> bytes(sectors * 512);
  for (uint64_t s = 0; s < sectors; ++s) {
    const std::string text = std::string(1, tag) + ":" + std::to_string(s);
    std::memcpy(bytes.data() + s * 512, text.data(), text.size());
  }
  return bytes;
}

std::string Tag(const std::vector<std::byte>& buf, uint64_t sector) {
  return std::string(reinterpret_cast<const char*>(buf.data() + sector * 512));
}

class LogicalVolumeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    group.kind = disk_kind::kLvmGroup;
    group.groupId = "G";
    group.extentSize = kExtent;
    // Disk a: the whole disk is PV "A". Disk b: PV "B" in a partition at sector 100.
    pool.Adopt(std::make_unique<MemoryDevice>(Pv('a', 64), "a"));
    pool.Adopt(std::make_unique<MemoryDevice>(Pv('b', 200), "b"));
    DiskInfo a;
    a.devicePath = "a";
    a.groupId = "G";
    a.memberId = "AAAA";
    a.peStart = kPeStart;
    DiskInfo b;
    b.devicePath = "b";
    b.groupId = "G";
    PartitionInfo p;
    p.startSector = 100;
    p.sectorCount = 60;
    p.pvUuid = "BB-BB";  // the text's dashes do not matter
    p.pvPeStart = kPeStart;
    b.partitions.push_back(p);
    list.Append(a);
    list.Append(b);
  }

  std::vector<std::byte> ReadAll(const LvmLogicalVolume& lv, ReadOutcome& r) {
    auto view = OpenLogicalVolumeView(list, group, lv, pool);
    EXPECT_NE(view, nullptr);
    std::vector<std::byte> buf(view ? view->Size() : 0);
    if (view) r = view->Read(0, buf);
    return buf;
  }

  DiskInfo group;
  DiskList list;
  DevicePool pool;
};

LvmSegment Segment(uint32_t start, uint32_t count, std::vector<LvmSegment::Stripe> stripes, uint32_t chunk = 0) {
  LvmSegment s;
  s.startExtent = start;
  s.extentCount = count;
  s.stripeCount = static_cast<uint32_t>(stripes.size());
  s.pvId = stripes.front().pvId;
  s.pvStartExtent = stripes.front().pvStartExtent;
  s.stripes = std::move(stripes);
  s.stripeSizeSectors = chunk;
  return s;
}

TEST_F(LogicalVolumeViewTest, LinearAndStripedSegmentsMapOntoTheirPhysicalSectors) {
  LvmLogicalVolume lv;
  lv.segments.push_back(Segment(0, 1, {{"AAAA", 2}}));                       // LV sectors 0-7
  lv.segments.push_back(Segment(1, 2, {{"AAAA", 0}, {"BBBB", 1}}, kChunk));  // LV sectors 8-23
  lv.sizeSectors = 3 * kExtent;
  ReadOutcome r;
  const auto buf = ReadAll(lv, r);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.missingBytes, 0u);
  ASSERT_EQ(r.bytesRead, buf.size());
  // Linear: pe_start + pe × extent + offset. Striped: chunk k on stripe k mod 2, row k / 2.
  const std::pair<uint64_t, const char*> expected[] = {
      {0, "a:20"},   {7, "a:27"},     // 4 + 2 × 8
      {8, "a:4"},    {9, "a:5"},      // chunk 0 → stripe 0 row 0
      {10, "b:112"}, {11, "b:113"},   // chunk 1 → stripe 1 row 0: 100 + 4 + 1 × 8
      {12, "a:6"},   {14, "b:114"},   // row 1
      {22, "b:118"}, {23, "b:119"}};  // chunk 7 → stripe 1 row 3: the extent's last sectors
  for (const auto& [sector, tag] : expected) EXPECT_EQ(Tag(buf, sector), tag) << "LV sector " << sector;
}

TEST_F(LogicalVolumeViewTest, GapsMissingAndForeignVolumesReadAsZerosAndAreCounted) {
  DiskInfo other;  // the same PV UUID in another group is not this group's PV
  other.devicePath = "a";
  other.groupId = "OTHER";
  other.memberId = "CCCC";
  list.Append(other);
  LvmLogicalVolume lv;
  lv.segments.push_back(Segment(0, 1, {{"CCCC", 0}}));  // on a PV of another group: missing
  lv.segments.push_back(Segment(2, 1, {{"BBBB", 6}}));  // after a hole of one extent; PV ends mid-way
  lv.sizeSectors = 3 * kExtent;
  ReadOutcome r;
  const auto buf = ReadAll(lv, r);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bytesRead, buf.size());
  // Partition b ends at sector 160: extent 6 starts at 100 + 4 + 48 = 152, so 8 sectors fit.
  EXPECT_EQ(Tag(buf, 16), "b:152");
  EXPECT_EQ(Tag(buf, 23), "b:159");
  EXPECT_EQ(r.missingBytes, 2ull * kExtent * 512);
  EXPECT_TRUE(std::all_of(buf.begin(), buf.begin() + 16 * 512, [](std::byte b) { return b == std::byte{0}; }));

  // One extent further the partition's end cuts the read: the rest is missing, not foreign bytes.
  lv.segments[1].stripes[0].pvStartExtent = 7;
  const auto cut = ReadAll(lv, r);
  EXPECT_EQ(r.missingBytes, 3ull * kExtent * 512);
  EXPECT_EQ(Tag(cut, 16), "");

  // Reads past the volume's end place nothing.
  auto view = OpenLogicalVolumeView(list, group, lv, pool);
  std::vector<std::byte> tail(4096, std::byte{1});
  const ReadOutcome past = view->Read(lv.sizeSectors * 512 - 512, tail);
  EXPECT_EQ(past.bytesRead, 512u);
  EXPECT_EQ(tail[600], std::byte{0});
}

}  // namespace
}  // namespace vellumar
