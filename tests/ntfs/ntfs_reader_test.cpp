// Delivery of a data stream from hand-made runs: compression units, holes, the initialized
// size, and the honest account of what could not be read.
#include "ntfs/ntfs_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ntfs_fixture.h"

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
