#include "partition/extended_chain.h"

#include <gtest/gtest.h>

#include "partition_fixtures.h"

namespace vellumar {
namespace {

void SetEntry(std::vector<std::byte>& b, uint64_t sector, int index, uint8_t id, uint32_t first, uint32_t count) {
  const std::size_t off = sector * 512 + 446 + 16 * index;
  b[off + 4] = static_cast<std::byte>(id);
  test::PutLe(b, off + 8, first, 4);
  test::PutLe(b, off + 12, count, 4);
  test::PutLe(b, sector * 512 + 510, 0xAA55, 2);
}

std::deque<PartitionInfo> Analyse(std::vector<std::byte> bytes) {
  MemoryDevice device(std::move(bytes));
  DiskList list;
  DiskInfo& disk = list.Append(DiskInfo{});
  AnalyseDisk(device, disk, list);
  return disk.partitions;
}

// The chain's numbering and link rules: logical entries are relative to their own EBR, links
// relative to the first EBR.
TEST(ExtendedChain, NumbersAndPositionsOfLogicals) {
  std::vector<std::byte> b(4096 * 512);
  SetEntry(b, 0, 0, 0x07, 63, 100);  // primary: Partition0
  SetEntry(b, 0, 1, 0x05, 1000, 2000);
  SetEntry(b, 1000, 0, 0x0B, 63, 200);   // first EBR's logical: Partition1 at 1063
  SetEntry(b, 1000, 1, 0x05, 500, 600);  // link to EBR 1500
  SetEntry(b, 1500, 0, 0x0C, 63, 300);   // Partition2 at 1563
  SetEntry(b, 1500, 1, 0x0F, 900, 100);  // link to EBR 1900 (0x0F)
  SetEntry(b, 1900, 0, 0x83, 10, 50);    // Partition3 at 1910
  const auto parts = Analyse(b);
  struct Expected {
    const char* name;
    uint64_t start, count;
    uint8_t kind, type;
  };
  const Expected expected[] = {{"Partition0", 63, 100, 1, 0x07},
                               {"Partition1", 1063, 200, 2, 0x0B},
                               {"Partition2", 1563, 300, 2, 0x0C},
                               {"Partition3", 1910, 50, 2, 0x83}};
  ASSERT_EQ(parts.size(), std::size(expected));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i].name, expected[i].name);
    EXPECT_EQ(parts[i].startSector, expected[i].start);
    EXPECT_EQ(parts[i].sectorCount, expected[i].count);
    EXPECT_EQ(parts[i].entryKind, expected[i].kind);
    EXPECT_EQ(parts[i].typeByte, expected[i].type);
  }
}

// Links back to an EBR already read end the chain; each EBR's logicals are listed once.
TEST(ExtendedChain, LoopsEnd) {
  struct Case {
    const char* what;
    uint32_t link;  // where the second EBR's link points, relative to the first EBR
  };
  for (const Case c : {Case{"to itself", 100}, Case{"to the first EBR", 0}}) {
    std::vector<std::byte> b(1024 * 512);
    SetEntry(b, 0, 0, 0x05, 200, 800);
    SetEntry(b, 200, 0, 0x83, 10, 5);
    SetEntry(b, 200, 1, 0x05, 100, 50);  // EBR at 300
    SetEntry(b, 300, 0, 0x83, 10, 5);
    SetEntry(b, 300, 1, 0x05, c.link, 50);
    const auto parts = Analyse(b);
    EXPECT_EQ(parts.size(), 2u) << c.what;
  }
}

// A chain of distinct EBRs deeper than any real disk ends at the depth bound.
TEST(ExtendedChain, DepthIsBounded) {
  const uint32_t links = kMaxExtendedChainDepth + 500;
  std::vector<std::byte> b((links + 16) * 512);
  SetEntry(b, 0, 0, 0x05, 1, links + 8);
  for (uint32_t i = 0; i <= links; ++i) {
    SetEntry(b, 1 + i, 0, 0x83, 0, 1);
    SetEntry(b, 1 + i, 1, 0x05, i + 1, 1);
  }
  const auto parts = Analyse(b);
  // The first EBR's logical plus one per EBR down to the bound.
  EXPECT_EQ(parts.size(), kMaxExtendedChainDepth + 1u);
  EXPECT_EQ(parts.back().name, "Partition" + std::to_string(kMaxExtendedChainDepth));
}

// An EBR behind the first one needs the signature; one beyond the device reads as nothing.
TEST(ExtendedChain, UnsignedOrMissingEbrEndsTheChain) {
  std::vector<std::byte> b(600 * 512);
  SetEntry(b, 0, 0, 0x05, 200, 800);
  SetEntry(b, 200, 0, 0x83, 10, 5);
  SetEntry(b, 200, 1, 0x05, 100, 50);   // EBR at 300 without signature
  SetEntry(b, 200, 2, 0x05, 5000, 50);  // EBR beyond the device
  SetEntry(b, 300, 0, 0x83, 10, 5);
  test::PutLe(b, 300 * 512 + 510, 0, 2);
  const auto parts = Analyse(b);
  EXPECT_EQ(parts.size(), 1u);
}

// Entry kinds of the MBR walk that make no record of their own: a dynamic-disk entry (handed
// to the dynamic-disk reader, here without a database) and unused entries (id or count 0).
TEST(MbrWalk, EntriesWithoutRecords) {
  std::vector<std::byte> b(64 * 512);
  SetEntry(b, 0, 0, 0x42, 1, 30);
  SetEntry(b, 0, 1, 0x00, 31, 5);
  SetEntry(b, 0, 2, 0x0C, 40, 0);
  SetEntry(b, 0, 3, 0xA5, 50, 10);
  const auto parts = Analyse(b);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].name, "Partition0");
  EXPECT_EQ(parts[0].typeByte, 0xA5);  // unknown ids are kept as read
}

}  // namespace
}  // namespace vellumar
