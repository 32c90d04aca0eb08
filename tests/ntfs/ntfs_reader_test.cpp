// Delivery of a data stream from hand-made runs: compression units, holes, the initialized
// size, long runs read ahead, and the honest account of what could not be read.
#include "ntfs/ntfs_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "ntfs_fixture.h"
#include "support/fault_device.h"

namespace vellumar {
namespace {

constexpr uint32_t kCluster = 512;

NtfsGeometry SmallClusters() {
  NtfsGeometry g;
  g.sectorsPerCluster = 1;
  g.clusterBytes = kCluster;
  return g;
}

DataRun Extent(uint64_t vcn, uint64_t lcn, uint64_t length) { return {vcn, lcn, length, false}; }
DataRun Hole(uint64_t vcn, uint64_t length) { return {vcn, 0, length, true}; }

NtfsDataStream Stream(std::vector<DataRun> runs, uint64_t size, uint16_t flags = 0) {
  NtfsDataStream s;
  s.present = true;
  s.nonResident = true;
  s.sizesKnown = true;
  s.flags = flags;
  s.runs = std::move(runs);
  s.dataSize = size;
  s.initializedSize = size;
  return s;
}

// 64 clusters; cluster c filled with byte c.
std::vector<std::byte> Volume() {
  std::vector<std::byte> v(64 * kCluster);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::byte>(i / kCluster);
  return v;
}

bool AllAre(const std::vector<std::byte>& b, std::size_t from, std::size_t to, std::byte value) {
  for (std::size_t i = from; i < to; ++i) {
    if (b[i] != value) return false;
  }
  return true;
}

TEST(NtfsReader, CompressedStreamsAreReadUnitByUnit) {
  auto bytes = Volume();
  // Cluster 20 holds one unit's LZNT1 data: 4096 × 'x', then 4096 × 'y'.
  const uint8_t packed[] = {0x03, 0xB0, 0x02, 'x', 0xFF, 0x0F, 0x03, 0xB0, 0x02, 'y', 0xFF, 0x0F, 0, 0};
  std::memset(bytes.data() + 20 * kCluster, 0, kCluster);
  std::memcpy(bytes.data() + 20 * kCluster, packed, sizeof packed);
  test::MemoryVolume volume(bytes);
  // Unit 0 stored as is (a run straddling into unit 1), unit 1 compressed in one cluster,
  // unit 2 a hole, unit 3 covered by no run.
  const uint64_t unit = 16 * kCluster;
  const uint64_t size = 4 * unit - 100;
  const auto stream = Stream({Extent(0, 0, 16), Extent(16, 20, 1), Hole(17, 31)}, size, 0x0001);
  test::MemorySink sink(size);
  const NodeReadResult r = DeliverDataStream(*volume.view, SmallClusters(), stream, size, sink);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(sink.ordered);
  for (std::size_t c = 0; c < 16; ++c) {
    EXPECT_TRUE(AllAre(sink.bytes, c * kCluster, (c + 1) * kCluster, std::byte(c)));
  }
  EXPECT_TRUE(AllAre(sink.bytes, unit, unit + 4096, std::byte{'x'}));
  EXPECT_TRUE(AllAre(sink.bytes, unit + 4096, 2 * unit, std::byte{'y'}));
  EXPECT_TRUE(AllAre(sink.bytes, 2 * unit, size, std::byte{0}));
  EXPECT_EQ(r.unreadableBytes, unit - 100);
  EXPECT_EQ(sink.unreadable, unit - 100);
}

TEST(NtfsReader, AMalformedUnitIsUnreadablePastWhatDecoded) {
  auto bytes = Volume();
  const uint8_t packed[] = {0x03, 0xB0, 0x02, 'x', 0xFF, 0x0F, 0x03, 0xB0, 0x01, 0x00, 0x10, 0x00};
  std::memcpy(bytes.data() + 3 * kCluster, packed, sizeof packed);
  test::MemoryVolume volume(bytes);
  const uint64_t unit = 16 * kCluster;
  const auto stream = Stream({Extent(0, 3, 1), Hole(1, 15)}, unit, 0x0001);
  test::MemorySink sink(unit);
  const NodeReadResult r = DeliverDataStream(*volume.view, SmallClusters(), stream, unit, sink);
  EXPECT_TRUE(AllAre(sink.bytes, 0, 4096, std::byte{'x'}));
  EXPECT_EQ(r.unreadableBytes, unit - 4096);
}

TEST(NtfsReader, PlainStreamsLeaveHolesAndCountWhatIsMissing) {
  test::MemoryVolume volume(Volume());
  // Two clusters at 2, a hole of two, one cluster past the volume's end, then no run at all.
  const uint64_t size = 6 * kCluster;
  auto stream = Stream({Extent(0, 2, 2), Hole(2, 2), Extent(4, 100, 1)}, size);
  stream.initializedSize = 5 * kCluster + 256;
  test::MemorySink sink(size);
  const NodeReadResult r = DeliverDataStream(*volume.view, SmallClusters(), stream, size, sink);
  EXPECT_TRUE(sink.ordered);
  EXPECT_TRUE(AllAre(sink.bytes, 0, kCluster, std::byte{2}));
  EXPECT_TRUE(AllAre(sink.bytes, kCluster, 2 * kCluster, std::byte{3}));
  EXPECT_TRUE(AllAre(sink.bytes, 2 * kCluster, size, std::byte{0}));
  EXPECT_EQ(r.unreadableBytes, kCluster + 256u);
}

// A run long enough to be read ahead on a helper thread, with unreadable sectors inside one
// chunk and across the end of another: exactly their bytes are unreadable (the failed chunk
// is read again 4 KiB at a time), every other byte is delivered, in order.
TEST(NtfsReader, ALongRunWithUnreadableSectorsLosesOnlyThem) {
  constexpr uint64_t kMiB = 1 << 20;
  NtfsGeometry g;
  g.sectorsPerCluster = 8;
  g.clusterBytes = 4096;
  const std::vector<std::byte> bytes = test::PatternBytes(12 * kMiB);
  const uint64_t runStart = 64 * 4096, size = 10 * kMiB + 1000;
  const std::pair<uint64_t, uint64_t> faults[] = {{2 * kMiB + 8192, 512}, {9 * kMiB - 4096, 8192}};
  std::set<uint64_t> sectors;
  std::vector<std::byte> expected(bytes.begin() + runStart, bytes.begin() + runStart + size);
  for (const auto& [at, length] : faults) {
    for (uint64_t b = at; b < at + length; b += SECTOR_SIZE) sectors.insert((runStart + b) / SECTOR_SIZE);
    // The reader's unit once a read fails: the 4 KiB around each bad sector.
    const uint64_t from = at / 4096 * 4096, to = (at + length + 4095) / 4096 * 4096;
    std::fill(expected.begin() + from, expected.begin() + to, std::byte{0});
  }
  const test::FaultDevice device(bytes, sectors);
  const auto view = OpenRangeView(device, 0, device.Size());
  const auto stream = Stream({Extent(0, runStart / 4096, (size + 4095) / 4096)}, size);
  test::MemorySink sink(size);
  const NodeReadResult r = DeliverDataStream(*view, g, stream, size, sink);
  EXPECT_TRUE(sink.ordered);
  EXPECT_EQ(r.unreadableBytes, 4096u + 8192u);
  EXPECT_EQ(sink.unreadable, 4096u + 8192u);
  EXPECT_TRUE(sink.bytes == expected);

  // A sink that stops at its first write ends the read ahead as well.
  class Refusing : public ByteSink {
   public:
    bool Write(uint64_t, std::span<const std::byte>) override { return false; }
    void Unreadable(uint64_t, uint64_t) override {}
  } refusing;
  EXPECT_TRUE(DeliverDataStream(*view, g, stream, size, refusing).stopped);
}

TEST(NtfsReader, ResidentValuesAndStops) {
  test::MemoryVolume volume(Volume());
  NtfsDataStream resident;
  resident.present = true;
  resident.residentValue = {std::byte{'a'}, std::byte{'b'}};
  test::MemorySink sink(5);
  EXPECT_EQ(DeliverDataStream(*volume.view, SmallClusters(), resident, 5, sink).unreadableBytes, 3u);
  EXPECT_EQ(sink.bytes[1], std::byte{'b'});

  class Refusing : public ByteSink {
   public:
    bool Write(uint64_t, std::span<const std::byte>) override { return false; }
    void Unreadable(uint64_t, uint64_t) override {}
  } refusing;
  const auto stream = Stream({Extent(0, 0, 8)}, 8 * kCluster);
  EXPECT_TRUE(DeliverDataStream(*volume.view, SmallClusters(), stream, 8 * kCluster, refusing).stopped);
}

}  // namespace
}  // namespace vellumar
