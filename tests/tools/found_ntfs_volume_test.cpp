// An NTFS volume of a disk whose boot sector and its copy are gone, found by the sector scan
// from its master file table and mirror, and opened through the engine seam with what the
// search recorded: the mkntfs volumes of tests/fixtures/ntfs, their files read back with
// their original SHA-256.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/block_device.h"
#include "core/byte_view.h"
#include "core/device_pool.h"
#include "core/volume_view.h"
#include "fs/fs_engine.h"
#include "fs/search_findings.h"
#include "ntfs/ntfs_fixture.h"
#include "ntfs/ntfs_manifest_check.h"
#include "tools/partition_search.h"

namespace vellumar::test {
namespace {

constexpr uint64_t kStart = 2048;
constexpr const char* kRoot = "根目录";

TEST(FoundNtfsVolume, OpensThroughTheMftTheSearchFound) {
  struct Case {
    const char* fixture;
    uint32_t sectorsPerCluster;
    bool recordZeroLost;  // destroyed after the search: the open takes the runs from the mirror
  } cases[] = {{"ntfs-1k", 2, false}, {"ntfs-4k", 8, false}, {"ntfs-4k", 8, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + (c.recordZeroLost ? " without record 0" : ""));
    std::vector<std::byte> volume = NtfsImage(c.fixture);
    const uint64_t mftByte = ByteView(volume.data(), 512).U64Le(0x30) * c.sectorsPerCluster * 512;
    std::fill_n(volume.begin(), 512, std::byte{0});
    std::fill_n(volume.end() - 512, 512, std::byte{0});
    const uint64_t sectors = kStart + volume.size() / 512 + 2048;
    std::vector<std::byte> bytes(sectors * 512);
    std::copy(volume.begin(), volume.end(), bytes.begin() + kStart * 512);
    DevicePool pool;
    pool.Adopt(std::make_unique<MemoryDevice>(bytes, "ntfs.img"));
    DiskInfo disk;
    disk.devicePath = "ntfs.img";
    disk.sizeBytes = sectors * 512;

    NullProgress progress;
    const SearchResult result = ScanSectors(disk, pool, 0, sectors, progress);
    ASSERT_EQ(result.found.size(), 1u);
    ASSERT_EQ(result.found[0].how, FoundHow::kMasterFileTable);
    const PartitionInfo& p = disk.partitions.at(result.found[0].partitionIndex);
    const SearchFindings findings = FindingsOf({&disk, &p, nullptr});
    ASSERT_TRUE(findings.inferred);
    EXPECT_EQ(findings.sectorsPerCluster, c.sectorsPerCluster);
    EXPECT_EQ(findings.mftStartSector, mftByte / 512);
    // The disk as the volume is opened: the same bytes, or record 0 destroyed since.
    if (c.recordZeroLost) std::memcpy(bytes.data() + kStart * 512 + mftByte, "BAAD", 4);
    DevicePool openPool;
    openPool.Adopt(std::make_unique<MemoryDevice>(std::move(bytes), "ntfs.img"));
    const auto view = OpenPartitionView(disk, p, openPool);
    ASSERT_NE(view, nullptr);
    NullMessages messages;
    EXPECT_FALSE(MakeEngine(FsKind::kNtfs, *view, messages)->Build(ScanKind::kOpen, progress))
        << "without the findings nothing tells where the MFT is";
    for (const ScanKind kind : {ScanKind::kOpen, ScanKind::kMft}) {
      const auto engine = MakeEngine(FsKind::kNtfs, *view, messages, findings);
      ASSERT_TRUE(engine->Build(kind, progress));
      const FsNode* root = FindPath(engine->Root(), kRoot);
      ASSERT_NE(root, nullptr);
      ExpectManifestTree(*engine, *root, c.fixture);
    }
  }
}

}  // namespace
}  // namespace vellumar::test
