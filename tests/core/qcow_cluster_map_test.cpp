// The QCOW2 cluster map on an image qemu-img made (512-byte clusters, so that its tables are
// small): what it stores, what it leaves to a backing file, and what it can no longer give.
#include "core/qcow_cluster_map.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/image_device.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vellumar {
namespace {

using Cluster = QcowClusterMap::Cluster;

// 64 KiB of which clusters 0-7 hold data and the rest never was written; an L2 table of
// 64 entries covers 32 KiB, so the second half has no L2 table at all.
class QcowClusterMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveTool("qemu-img")) GTEST_SKIP() << "qemu-img not installed";
    test::RunTool({"sh", "-c", "head -c 4096 /dev/urandom > \"$0\" && truncate -s 64K \"$0\"", dir.File("disk.raw")});
    const test::ToolResult made =
        test::RunTool({"qemu-img", "convert", "-O", "qcow2", "-o", "cluster_size=512", dir.File("disk.raw"), path});
    ASSERT_EQ(made.status, 0) << made.err;
  }
  std::optional<QcowClusterMap> Map() const {
    OpenResult file = OpenReadOnly(path);
    EXPECT_TRUE(file.device) << file.error;
    return QcowClusterMap::Read(std::move(file.device));
  }
  // The file offset of a cluster's L2 entry (of the first table, which the L1 table's first
  // entry names).
  uint64_t L2EntryOffset(uint64_t cluster) const {
    const std::string bytes = test::ReadFile(path);
    auto be = [&](std::size_t at, int n) {
      uint64_t v = 0;
      for (int i = 0; i < n; ++i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
      return v;
    };
    return (be(be(40, 8), 8) & 0x00fffffffffffe00) + cluster * 8;
  }
  test::TempDir dir;
  std::string path = dir.File("disk.qcow2");
};

TEST_F(QcowClusterMapTest, TellsStoredUnallocatedAndCutClusters) {
  std::optional<QcowClusterMap> map = Map();
  ASSERT_TRUE(map);
  EXPECT_EQ(map->VirtualSize(), 65536u);
  EXPECT_EQ(map->ClusterBits(), 9u);
  for (uint64_t c = 0; c < 8; ++c) EXPECT_EQ(map->State(c), Cluster::kHeld) << c;
  EXPECT_EQ(map->State(8), Cluster::kUnallocated);
  EXPECT_EQ(map->State(100), Cluster::kUnallocated);  // no L2 table
  EXPECT_EQ(map->State(5000), Cluster::kHeld);        // past the disk: zeros

  // Cut inside the last data cluster: it and nothing before it is unreadable.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 100);
  map = Map();
  ASSERT_TRUE(map);
  std::vector<QcowClusterMap> chain;
  chain.push_back(std::move(*map));
  int unreadable = 0;
  for (uint64_t c = 0; c < 8; ++c) unreadable += chain.front().State(c) == Cluster::kUnreadable;
  EXPECT_EQ(unreadable, 1);
  EXPECT_TRUE(QcowRangeCut(chain, 0, 4096));
  EXPECT_FALSE(QcowRangeCut(chain, 4096, 60000));
}

TEST_F(QcowClusterMapTest, EntriesWithReservedBitsAreUnreadable) {
  std::string entry = test::ReadFile(path).substr(L2EntryOffset(3), 8);
  entry[7] = static_cast<char>(entry[7] | 0x4c);  // bits 2, 3 and 6 of a cluster's place
  test::WriteAt(path, L2EntryOffset(3), entry);
  std::optional<QcowClusterMap> map = Map();
  ASSERT_TRUE(map);
  EXPECT_EQ(map->State(2), Cluster::kHeld);
  EXPECT_EQ(map->State(3), Cluster::kUnreadable);
}

// Headers QEMU refuses are refused before libqcow sees them (it reads past its buffers on some):
// the open fails with the reason; the sound header passes.
TEST_F(QcowClusterMapTest, InconsistentHeadersAreRefused) {
  const std::string sound = test::ReadFile(path);
  ASSERT_FALSE(QcowClusterMap::HeaderFault(*OpenReadOnly(path).device));
  const struct {
    const char* what;
    std::size_t at;
    std::string bytes;
  } cases[] = {
      {"L1 table of no entries", 36, std::string("\0\0\0\0", 4)},
      {"cluster size 256", 20, std::string("\0\0\0\x08", 4)},
      {"cluster size 4 MiB", 20, std::string("\0\0\0\x16", 4)},
      {"virtual size 2^63", 24, std::string("\x80\0\0\0\0\0\0\0", 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteAt(path, 0, sound);
    test::WriteAt(path, c.at, c.bytes);
    EXPECT_TRUE(QcowClusterMap::HeaderFault(*OpenReadOnly(path).device));
    const ImageOpenResult opened = OpenImage(path);
    EXPECT_FALSE(opened.device);
    EXPECT_NE(opened.error.find("QCOW header"), std::string::npos) << opened.error;
  }
}

}  // namespace
}  // namespace vellumar
