// Free-space extraction on hand-built volumes: NTFS run lists, which FAT32 entries are free
// clusters, tables and clusters that cannot be read, and a stopped extraction.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "support/fault_device.h"
#include "tools/freespace_extract.h"
#include "tools/freespace_fat32.h"
#include "tools/freespace_ntfs.h"

namespace vellumar {
namespace {
using test::FaultDevice;
using test::PatternBytes;
using test::TempDir;

std::vector<std::byte> Bytes(std::initializer_list<int> values) {
  std::vector<std::byte> out;
  for (int v : values) out.push_back(static_cast<std::byte>(v));
  return out;
}

// In a run's header byte the low half counts the length bytes and the high half the offset bytes:
// 0x21 0x0A 0x28 0x22 is 10 clusters at 0x2228. Offsets are signed and relative to the previous
// run, so 0x90 after 0x1835 means 0x70 clusters back. A run without offset bytes is sparse and
// leaves the base alone, which is why 0x08 after it gives 0x20 + 8 = 0x28.
TEST(NtfsRunList, DecodesSignedOffsetsSparseRunsAndRefusesMalformedLists) {
  struct Case {
    const char* what;
    std::vector<std::byte> bytes;
    // nullopt marks a list that must be refused, unlike an empty vector, which is a valid list
    // without runs. In the last case 0x10 - 0x20 falls below 0.
    std::optional<std::vector<DataRun>> runs;
  } cases[] = {
      {"one run", Bytes({0x21, 0x0A, 0x28, 0x22, 0x00}), std::vector<DataRun>{{0, 0x2228, 10, false}}},
      {"a run back before the first", Bytes({0x21, 0x06, 0x35, 0x18, 0x11, 0x06, 0x90, 0x00}),
       std::vector<DataRun>{{0, 0x1835, 6, false}, {6, 0x1835 - 0x70, 6, false}}},
      {"a sparse run keeps the cluster", Bytes({0x11, 0x04, 0x20, 0x01, 0x10, 0x11, 0x02, 0x08, 0x00}),
       std::vector<DataRun>{{0, 0x20, 4, false}, {4, 0, 16, true}, {20, 0x28, 2, false}}},
      {"eight-byte fields", Bytes({0x81, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00}),
       std::vector<DataRun>{{0, 0x0FFFFFFFFFFFFFFF, 1, false}}},
      {"empty", Bytes({0x00}), std::vector<DataRun>{}},
      {"no length bytes", Bytes({0x20, 0x28, 0x22, 0x00}), std::nullopt},
      {"a length of 0", Bytes({0x11, 0x00, 0x05, 0x00}), std::nullopt},
      {"cut short", Bytes({0x31, 0x04, 0x20}), std::nullopt},
      {"below cluster 0", Bytes({0x11, 0x04, 0x10, 0x11, 0x04, 0xE0, 0x00}), std::nullopt},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto runs = DecodeRunList(ByteView(c.bytes), &error);
    EXPECT_EQ(runs, c.runs) << c.what;
    if (!c.runs) {
      EXPECT_FALSE(error.empty()) << c.what;
    }
  }
}

// A FAT32 volume of 512-byte sectors and clusters: 32 reserved sectors, two tables of 4
// sectors (512 entries), 300 data clusters. The tables map 510 clusters; entries 302 … 511
// are 0 and are no clusters.
constexpr uint64_t kReserved = 32, kFatSectors = 4, kDataClusters = 300;
// (32 + 2 * 4) * 512 = 20480, the byte where cluster 2, the first data cluster, begins.
constexpr uint64_t kDataStart = (kReserved + 2 * kFatSectors) * 512;

// Builds the volume over pattern bytes, so the data clusters keep recognisable content. Both
// tables get the same entries, with the given clusters marked free.
std::vector<std::byte> Fat32Volume(const std::set<uint64_t>& freeClusters) {
  std::vector<std::byte> bytes = PatternBytes(kDataStart + kDataClusters * 512);
  // Stores the low width bytes of value in little-endian order.
  auto put = [&](uint64_t off, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[off + i] = static_cast<std::byte>(value >> (8 * i));
  };
  put(11, 512, 2);
  put(13, 1, 1);
  put(14, kReserved, 2);
  put(16, 2, 1);
  // A 16-bit sector count of 0 sends the reader to the 32-bit count at offset 32, here 32 + 8 +
  // 300 = 340.
  put(19, 0, 2);
  put(32, kReserved + 2 * kFatSectors + kDataClusters, 4);
  put(36, kFatSectors, 4);
  std::memcpy(&bytes[82], "FAT32   ", 8);
  put(510, 0xAA55, 2);
  for (uint64_t table = 0; table < 2; ++table) {
    const uint64_t at = (kReserved + table * kFatSectors) * 512;
    // Each table sector holds 128 four-byte entries. A cluster in use gets e + 1, which is nonzero
    // in the low 28 bits that FAT32 uses; 0xF0000000 is zero there and so counts as free.
    for (uint64_t e = 0; e < kFatSectors * 128; ++e) {
      // A free entry may carry the reserved top bits; entries past the data clusters are 0.
      const uint64_t value = e < 2                    ? 0x0FFFFFF8
                             : e >= kDataClusters + 2 ? 0
                             : freeClusters.count(e)  ? 0xF0000000
                                                      : e + 1;
      put(at + e * 4, value, 4);
    }
  }
  return bytes;
}

// A sector lost in one table is made good from the other. When both copies are lost, the clusters
// they describe are left out of the list and the bytes are counted as unknown. The first table
// sector covers entries 0 to 127, so the runs at 2 and 100 disappear while those at 200 and 301
// stay. Entries 0 and 1 stand for no cluster, which leaves 512 - 8 unknown bytes.
TEST(Fat32FreeList, TakesTheDataClustersWhoseEntryIsZeroFromEitherTable) {
  const std::set<uint64_t> free{2, 3, 4, 100, 200, 201, 301};
  const std::vector<ClusterRun> runs{{2, 3}, {100, 1}, {200, 2}, {301, 1}};
  const uint64_t firstTableSector = kReserved, secondTableSector = kReserved + kFatSectors;
  struct Case {
    const char* what;
    std::set<uint64_t> badSectors;
    std::vector<ClusterRun> runs;
    uint64_t unknownBytes;
  } cases[] = {
      {"healthy", {}, runs, 0},
      {"first table unreadable", {firstTableSector, firstTableSector + 3}, runs, 0},
      {"both tables unreadable at their start", {firstTableSector, secondTableSector}, {{200, 2}, {301, 1}}, 512 - 8},
  };
  for (const Case& c : cases) {
    const FaultDevice device(Fat32Volume(free), c.badSectors);
    const auto view = OpenRangeView(device, 0, device.Size());
    std::string error;
    const auto list = BuildFreeSpaceList(*view, &error);
    ASSERT_TRUE(list) << c.what << ": " << error;
    EXPECT_EQ(list->fs, "FAT32");
    EXPECT_EQ(list->runs, c.runs) << c.what;
    EXPECT_EQ(list->unreadableTableBytes, c.unknownBytes) << c.what;
    EXPECT_EQ(list->ClusterByte(2), kDataStart);
  }
}

// Lets the given number of stop checks pass and requests a stop from the next one on: with 2, the
// third check is the first to return true. The result depends on how often the extraction asks.
class StopAfter : public NullProgress {
 public:
  explicit StopAfter(int checks) : left_(checks) {}
  bool StopRequested() const override { return left_-- <= 0; }

 private:
  // Mutable because the const StopRequested counts down.
  mutable int left_;
};

TEST(FreeSpaceExtraction, UnreadableClustersAreZerosAndCountedAStopKeepsWhatWasWritten) {
  const std::set<uint64_t> free{2, 3, 4, 100, 200, 201, 301};
  const uint64_t badCluster = 100;
  // A cluster is one sector here, so cluster 100 is sector 40 + 98 = 138 and the fault hits
  // nothing else.
  const FaultDevice device(Fat32Volume(free), {kDataStart / 512 + (badCluster - 2)});
  const auto view = OpenRangeView(device, 0, device.Size());
  const auto list = BuildFreeSpaceList(*view, nullptr);
  ASSERT_TRUE(list);
  // Expected content comes from a second build of the same volume, since the device cannot deliver
  // cluster 100.
  const std::vector<std::byte> volume = Fat32Volume(free);
  auto cluster = [&](uint64_t n) {
    return std::string(reinterpret_cast<const char*>(volume.data()) + list->ClusterByte(n), 512);
  };
  TempDir dir;
  NullProgress progress;
  // The packed layout joins the free clusters in ascending order without gaps. The unreadable one
  // still takes its 512 bytes, as zeros, and still counts as a cluster, so later clusters keep
  // their place.
  const FreeSpaceResult packed = ExtractFreeSpace(*view, *list, dir.File("packed"), FreeSpaceLayout::kPacked, progress);
  EXPECT_FALSE(packed.failed || packed.stopped) << packed.error;
  EXPECT_EQ(packed.clusters, free.size());
  EXPECT_EQ(packed.unreadableBytes, 512u);
  std::string expected;
  for (uint64_t n : free) expected += n == badCluster ? std::string(512, '\0') : cluster(n);
  EXPECT_TRUE(test::ReadFile(dir.File("packed")) == expected);

  // In this layout each free cluster lies at its offset in the volume. What is not free, such as
  // the tables or cluster 5, reads as zeros.
  const FreeSpaceResult inPlace =
      ExtractFreeSpace(*view, *list, dir.File("inplace"), FreeSpaceLayout::kInPlace, progress);
  EXPECT_EQ(inPlace.unreadableBytes, 512u);
  const std::string file = test::ReadFile(dir.File("inplace"));
  ASSERT_EQ(file.size(), list->ClusterByte(302));  // ends with the last free cluster
  EXPECT_EQ(file.substr(0, kDataStart), std::string(kDataStart, '\0'));
  EXPECT_EQ(file.substr(list->ClusterByte(201), 512), cluster(201));
  EXPECT_EQ(file.substr(list->ClusterByte(5), 512), std::string(512, '\0'));

  // Each run is one read here; stopping before the third leaves the first two.
  StopAfter stop(2);
  // The first two runs are 2 to 4 and 100, which makes 3 + 1 = 4 clusters, the unreadable one
  // included.
  const FreeSpaceResult stopped = ExtractFreeSpace(*view, *list, dir.File("stopped"), FreeSpaceLayout::kPacked, stop);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.clusters, 4u);
  EXPECT_EQ(std::filesystem::file_size(dir.File("stopped")), 4u * 512);
}

}  // namespace
}  // namespace vellumar
