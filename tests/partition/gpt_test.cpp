#include "partition/gpt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "partition_fixtures.h"

namespace vellumar {
namespace {

constexpr uint8_t kBasicData[16] = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                    0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};

// A protective MBR (entry 0, type 0xEE) with a Linux entry behind it, the GPT header at sector
// 1 and the entry array at sector 2, all built by hand for the cases no tool writes.
struct GptImage {
  std::vector<std::byte> bytes = std::vector<std::byte>(64 * 1024);
  uint32_t entryBytes = 128;

  GptImage(uint32_t count, uint32_t size, uint64_t arraySector = 2) : entryBytes(size) {
    test::PutLe(bytes, 510, 0xAA55, 2);
    bytes[446 + 4] = std::byte{0xEE};
    test::PutLe(bytes, 446 + 8, 1, 4);
    test::PutLe(bytes, 446 + 12, 127, 4);
    bytes[462 + 4] = std::byte{0x83};  // a second MBR entry: listed unless the disk stops
    test::PutLe(bytes, 462 + 8, 100, 4);
    test::PutLe(bytes, 462 + 12, 20, 4);
    std::memcpy(bytes.data() + 512, "EFI PART", 8);
    test::PutLe(bytes, 512 + 72, arraySector, 8);
    test::PutLe(bytes, 512 + 80, count, 4);
    test::PutLe(bytes, 512 + 84, size, 4);
  }
  void Entry(uint32_t index, const uint8_t (&type)[16], uint64_t first, uint64_t last, const std::u16string& name) {
    const std::size_t off = 1024 + std::size_t{index} * entryBytes;
    std::memcpy(bytes.data() + off, type, 16);
    test::PutLe(bytes, off + 32, first, 8);
    test::PutLe(bytes, off + 40, last, 8);
    for (std::size_t i = 0; i < name.size(); ++i) test::PutLe(bytes, off + 56 + 2 * i, name[i], 2);
  }
  std::deque<PartitionInfo> Analyse() const {
    MemoryDevice device(bytes);
    DiskList list;
    DiskInfo& disk = list.Append(DiskInfo{});
    AnalyseDisk(device, disk, list);
    return disk.partitions;
  }
};

// Unused entries (all-zero type) are skipped, not taken as the end: the walk goes to the count.
// Entries beyond the 128-sector image are cut to nothing, their claimed size kept.
TEST(Gpt, WalksEveryEntryPastGaps) {
  GptImage g(128, 128);
  g.Entry(0, kBasicData, 200, 299, u"first");
  g.Entry(2, kBasicData, 0, 9, u"starts at 0");  // the old walk stopped here
  g.Entry(5, kBasicData, 60, 50, u"inverted");   // no extent: skipped
  g.Entry(127, kBasicData, 300, 300, u"\U0001F4BE last \u00E9");
  const auto parts = g.Analyse();
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].name, "first");
  EXPECT_EQ(parts[0].sectorCount, 0u);
  EXPECT_EQ(parts[0].claimedSectors, 100u);
  EXPECT_EQ(parts[1].name, "starts at 0");
  EXPECT_EQ(parts[2].name, "\xF0\x9F\x92\xBE last \xC3\xA9");
  EXPECT_EQ(parts[2].startSector, 300u);
  EXPECT_EQ(parts[2].sectorCount, 0u);
  EXPECT_EQ(parts[2].claimedSectors, 1u);
  EXPECT_EQ(parts[2].typeByte, 0);         // content passes no test
  EXPECT_EQ(parts[3].name, "Partition3");  // the MBR walk goes on, counter after the GPT entries
  EXPECT_EQ(parts[3].typeByte, 0x83);
}

TEST(Gpt, LargerEntriesAreReadAtTheirStride) {
  GptImage g(4, 512);
  g.Entry(1, kBasicData, 10, 19, u"second");
  g.Entry(3, kBasicData, 20, 29, u"fourth");
  const auto parts = g.Analyse();
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].name, "second");
  EXPECT_EQ(parts[1].name, "fourth");
}

// Hostile headers: refused without a crash or a huge allocation. A count above 128 ends the
// analysis of the disk; the other refusals list no GPT entry and let the MBR walk go on.
TEST(Gpt, HostileHeadersAreRefused) {
  struct Case {
    const char* what;
    uint32_t count, size;
    uint64_t arraySector;
    std::size_t records;  // 0: analysis stopped; 1: only the MBR's Linux entry
  };
  const Case cases[] = {
      {"count 129", 129, 128, 2, 0},
      {"count 2^32-1", 0xFFFFFFFF, 128, 2, 0},
      {"entry size 0", 4, 0, 2, 1},
      {"entry size 127", 4, 127, 2, 1},
      {"entry size 2^32-1", 128, 0xFFFFFFFF, 2, 1},
      {"array beyond the disk", 4, 128, 1ULL << 40, 1},
      {"array sector wraps", 4, 128, ~0ULL / 512 + 2, 1},
      {"array crosses the end", 128, 128, 127, 1},
  };
  for (const Case& c : cases) {
    GptImage g(c.count, c.size, c.arraySector);
    g.entryBytes = 128;
    g.Entry(0, kBasicData, 200, 299, u"would be listed");
    const auto parts = g.Analyse();
    EXPECT_EQ(parts.size(), c.records) << c.what;
    if (c.records == 1) {
      EXPECT_EQ(parts[0].typeByte, 0x83) << c.what;
    }
  }
}

// HFS-family headers at byte 1024 of an entry, whatever its type GUID.
TEST(Gpt, HfsFamilyEntries) {
  GptImage g(3, 128);
  g.Entry(0, kBasicData, 20, 29, u"plus");
  g.Entry(1, kBasicData, 30, 39, u"wrapped");
  g.Entry(2, kBasicData, 40, 49, u"plain");
  auto header = [&](uint64_t sector, const char* sig, const char* embedded, const char* name) {
    const std::size_t off = sector * 512 + 1024;
    std::memcpy(g.bytes.data() + off, sig, 2);
    std::memcpy(g.bytes.data() + off + 124, embedded, 2);
    g.bytes[off + 36] = static_cast<std::byte>(std::strlen(name));
    std::memcpy(g.bytes.data() + off + 37, name, std::strlen(name));
  };
  header(20, "H+", "\0\0", "");
  header(30, "BD", "H+", "Outer");
  header(40, "BD", "\0\0", "Data");
  const auto parts = g.Analyse();
  struct Expected {
    const char* fsName;
    uint32_t kind;
    const char* label;
  };
  const Expected expected[] = {{"HFS+", 2, "only hfs+"}, {"HFS+ in HFS", 4, "Outer"}, {"HFS", 1, "Data"}};
  ASSERT_EQ(parts.size(), 4u);  // and the MBR's Linux entry
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(parts[i].typeByte, 25);
    EXPECT_EQ(parts[i].fsName, expected[i].fsName);
    EXPECT_EQ(parts[i].hfsKind, expected[i].kind);
    EXPECT_EQ(parts[i].label, expected[i].label);
  }
  EXPECT_EQ(parts[0].name, "plus");  // nothing appended for HFS
}

TEST(Gpt, GuidText) { EXPECT_EQ(GuidText(ByteView(kBasicData, 16)), "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"); }

// The LVM2 hand-off: the physical volume of the lvm2-made fixture in an MBR 0x8E entry, in
// GPT entries of the Linux LVM and Linux filesystem types (both examined) and of the basic
// data type (not examined).
TEST(Gpt, LinuxEntriesGetTheLvmCheck) {
  if (!test::HaveTool("xz")) GTEST_SKIP() << "xz is not installed";
  test::TempDir dir;
  const std::string mbr = dir.File("lvm-b.img");
  {
    const auto r = test::RunTool({"xz", "-dc", VELLUMAR_SOURCE_DIR "/tests/fixtures/lvm/lvm-b.img.xz"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ofstream(mbr, std::ios::binary) << r.out;
  }
  auto viaMbr = test::AnalyseImage(mbr);
  ASSERT_EQ(viaMbr.disk->partitions.size(), 1u);
  const std::string uuid = viaMbr.disk->partitions[0].pvUuid;
  EXPECT_FALSE(uuid.empty());
  EXPECT_EQ(viaMbr.disk->partitions[0].typeByte, 0x8E);

  const std::string pv = dir.File("pv.img");
  test::Run({"dd", "if=" + mbr, "of=" + pv, "bs=512", "skip=2048", "count=28672", "status=none"});
  const std::string gpt = dir.File("gpt.img");
  test::MakeSparseFile(gpt, 64 * test::kMiB);
  test::Run({"sgdisk", "-o", "-n", "1:2048:+14M", "-t", "1:8e00", "-n", "2:0:+14M", "-t", "2:8300", "-n", "3:0:+14M",
             "-t", "3:0700", gpt});
  std::vector<uint64_t> starts;
  for (int n = 1; n <= 3; ++n) {
    const std::string out = test::RunTool({"sgdisk", "-i", std::to_string(n), gpt}).out;
    const auto at = out.find("First sector: ");
    ASSERT_NE(at, std::string::npos);
    starts.push_back(std::stoull(out.substr(at + 14)));
    test::CopyInto(gpt, starts.back(), pv);
  }
  auto viaGpt = test::AnalyseImage(gpt);
  ASSERT_EQ(viaGpt.disk->partitions.size(), 3u);
  EXPECT_EQ(viaGpt.disk->partitions[0].pvUuid, uuid);
  EXPECT_EQ(viaGpt.disk->partitions[1].pvUuid, uuid);
  EXPECT_EQ(viaGpt.disk->partitions[2].pvUuid, "");
}

}  // namespace
}  // namespace vellumar
