#include "partition/apple_map.h"

#include <gtest/gtest.h>

#include <cstring>

#include "partition_fixtures.h"

namespace vellumar {
namespace {

void PutText(std::vector<std::byte>& b, std::size_t off, const std::string& s) {
  std::memcpy(b.data() + off, s.data(), s.size());
}

// An Apple disk built by hand (no tool writes the map): driver descriptor, then one map entry
// per block from block 1.
struct AppleDisk {
  uint32_t blockSize;
  std::vector<std::byte> bytes;

  AppleDisk(uint32_t bs, uint32_t blocks, uint32_t mapEntries) : blockSize(bs), bytes(uint64_t{bs} * blocks) {
    PutText(bytes, 0, "ER");
    test::PutBe(bytes, 2, bs, 2);
    test::PutBe(bytes, 4, blocks, 4);
    this->mapEntries = mapEntries;
  }
  void Entry(uint32_t index, const std::string& name, const std::string& type, uint32_t first, uint32_t count) {
    const std::size_t off = std::size_t{blockSize} * (1 + index);
    PutText(bytes, off, "PM");
    test::PutBe(bytes, off + 4, mapEntries, 4);
    test::PutBe(bytes, off + 8, first, 4);
    test::PutBe(bytes, off + 12, count, 4);
    PutText(bytes, off + 16, name);
    PutText(bytes, off + 48, type);
  }
  // An HFS-family header at byte 1024 of the volume at block first.
  void Header(uint32_t first, const std::string& sig, const std::string& embedded = "", const std::string& name = "") {
    const std::size_t off = std::size_t{first} * blockSize + 1024;
    PutText(bytes, off, sig);
    PutText(bytes, off + 124, embedded);
    bytes[off + 36] = static_cast<std::byte>(name.size());
    PutText(bytes, off + 37, name);
  }
  uint32_t mapEntries;
};

DiskInfo Read(const AppleDisk& a, int* result = nullptr) {
  MemoryDevice device(a.bytes, "apple.img");
  DiskInfo disk;
  disk.devicePath = "apple.img";
  const int r = ReadApplePartitionMap(device, disk, ByteView(a.bytes).Sub(0, 512));
  if (result) *result = r;
  return disk;
}

// The map itself, a driver, free space and the HFS family: only the HFS volumes are listed,
// numbered among themselves when their header was recognised.
TEST(AppleMap, ListsOnlyHfsFamilyEntries) {
  AppleDisk a(512, 4096, 8);
  a.Entry(0, "Apple", "Apple_partition_map", 1, 63);
  a.Entry(1, "Macintosh", "Apple_Driver43", 64, 32);
  a.Entry(2, "Work", "Apple_HFS", 100, 800);
  a.Header(100, "BD", "H+", "Wrapped");
  a.Entry(3, "", "Apple_HFS", 900, 100);  // no name: skipped
  a.Entry(4, "Scratch", "Apple_HFSX", 1000, 800);
  a.Header(1000, "HX");
  a.Entry(5, "Broken", "Apple_HFS", 1800, 100);  // header unreadable: kind 0, keeps its name
  a.Entry(6, "Plus", "Apple_HFS+", 2000, 800);
  a.Header(2000, "H+");
  a.Entry(7, "", "Apple_Free", 2800, 1296);
  int result = 1;
  const DiskInfo disk = Read(a, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(disk.sectorSize, 512u);
  EXPECT_EQ(disk.sizeBytes, 4096u * 512);
  EXPECT_EQ(disk.mapEntryCount, 8u);
  struct Expected {
    const char* name;
    const char* fsName;
    uint32_t kind;
    const char* label;
    uint64_t start, count;
  };
  const Expected expected[] = {
      {"Partition0", "Apple_HFS+", 4, "Wrapped", 100, 800},
      {"Partition1", "Apple_HFSX", 3, "HFSX", 1000, 800},
      {"Broken", "Apple_HFS", 0, "", 1800, 100},
      {"Partition3", "Apple_HFS+", 2, "only hfs+", 2000, 800},
  };
  ASSERT_EQ(disk.partitions.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const PartitionInfo& p = disk.partitions[i];
    EXPECT_EQ(p.name, expected[i].name);
    EXPECT_EQ(p.fsName, expected[i].fsName);
    EXPECT_EQ(p.hfsKind, expected[i].kind);
    EXPECT_EQ(p.label, expected[i].label);
    EXPECT_EQ(p.startSector, expected[i].start);
    EXPECT_EQ(p.sectorCount, expected[i].count);
    EXPECT_EQ(p.typeByte, 25);
    EXPECT_EQ(p.diskPath, "apple.img");
  }
}

// A real HFS volume (hformat) inside a hand-built map, found through AnalyseDisk, its label
// compared with blkid's.
TEST(AppleMap, RealHfsVolumeThroughAnalyseDisk) {
  test::TempDir dir;
  AppleDisk a(512, 16384, 3);
  a.Entry(0, "Apple", "Apple_partition_map", 1, 63);
  a.Entry(1, "Macintosh", "Apple_Driver43", 64, 32);
  a.Entry(2, "MacHD", "Apple_HFS", 2048, 8192);
  const std::string image = dir.File("apple.img");
  test::MakeSparseFile(image, a.bytes.size());
  test::WriteAt(image, 0, std::string(reinterpret_cast<const char*>(a.bytes.data()), 4 * 512));
  test::CopyInto(image, 2048, test::MakeFs(dir, test::Fs::kHfs, 4, "Mac HD 1"));
  auto analysed = test::AnalyseImage(image);
  ASSERT_EQ(analysed.disk->partitions.size(), 1u);
  const PartitionInfo& p = analysed.disk->partitions[0];
  EXPECT_EQ(p.name, "Partition0");
  EXPECT_EQ(p.hfsKind, 1u);
  EXPECT_EQ(p.fsName, "Apple_HFS");
  EXPECT_EQ(p.startSector, 2048u);
  EXPECT_EQ(p.sectorCount, 8192u);
  EXPECT_EQ(p.label, test::Blkid(image, 2048)["LABEL"]);
  EXPECT_EQ(p.label, "Mac HD 1");
}

// 2048-byte blocks (CD-ROM style maps): positions and the header are in those blocks.
TEST(AppleMap, LargeBlocksLocateTheHeaderInBlocks) {
  AppleDisk a(2048, 64, 2);
  a.Entry(0, "Apple", "Apple_partition_map", 1, 2);
  a.Entry(1, "Disc", "Apple_HFS", 8, 40);
  a.Header(8, "BD", "", "Disc");
  const DiskInfo disk = Read(a);
  EXPECT_EQ(disk.sectorSize, 2048u);
  EXPECT_EQ(disk.sizeBytes, 64u * 2048);
  ASSERT_EQ(disk.partitions.size(), 1u);
  EXPECT_EQ(disk.partitions[0].hfsKind, 1u);
  EXPECT_EQ(disk.partitions[0].label, "Disc");
}

TEST(AppleMap, BrokenMapsEndCleanly) {
  {  // no "PM" at block 1: the descriptor values stay, nothing is listed
    AppleDisk a(512, 100, 1);
    int result = 0;
    const DiskInfo disk = Read(a, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(disk.sizeBytes, 100u * 512);
    EXPECT_TRUE(disk.partitions.empty());
  }
  {  // block size 0 would become the disk's sector size and a divisor
    AppleDisk a(512, 100, 1);
    test::PutBe(a.bytes, 2, 0, 2);
    int result = 0;
    const DiskInfo disk = Read(a, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(disk.sectorSize, 512u);
  }
  {  // an entry count of 2^32 - 1 ends at the first block that is no map entry
    AppleDisk a(512, 64, 0xFFFFFFFF);
    a.Entry(0, "Apple", "Apple_partition_map", 1, 63);
    a.Entry(1, "Vol", "Apple_HFS", 10, 20);
    a.Header(10, "H+");
    int result = 1;
    const DiskInfo disk = Read(a, &result);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(disk.partitions.size(), 1u);
    EXPECT_EQ(disk.partitions[0].hfsKind, 2u);
  }
}

TEST(AppleMap, WholeDiskHfsPlus) {
  std::vector<std::byte> block(512);
  PutText(block, 0, "H+");
  DiskInfo disk;
  disk.devicePath = "plus.img";
  disk.sizeBytes = 1000 * 512;
  ReadWholeDiskHfs(disk, ByteView(block));
  ASSERT_EQ(disk.partitions.size(), 1u);
  EXPECT_EQ(disk.partitions[0].name, "Partition0");
  EXPECT_EQ(disk.partitions[0].fsName, "HFS+");
  EXPECT_EQ(disk.partitions[0].label, "only hfs+");
  EXPECT_EQ(disk.partitions[0].sectorCount, 1000u);
  EXPECT_EQ(disk.partitions[0].diskPath, "plus.img");
  PutText(block, 0, "HX");  // HFSX is not taken as a whole-disk volume
  DiskInfo other;
  ReadWholeDiskHfs(other, ByteView(block));
  EXPECT_TRUE(other.partitions.empty());
}

}  // namespace
}  // namespace vellumar
