/*
 * Reads volumes of known bytes back through ReadVolume and compares them byte for byte. A test
 * generates the volume with Pattern and splits it over members by the layout's rule. Make then
 * writes the members to files and returns the matching PartitionInfo, and Read passes that record
 * to ReadVolume with the fixture's DevicePool. The last two tests use in-memory devices for plain
 * partitions, and OpenPartitionView is checked for how it reports gaps that ReadVolume treats as
 * failures.
 */
#include "core/read_volume.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/volume_view.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vellumar {
namespace {

constexpr uint32_t kUnitSectors = 8;  // 4 KiB stripe unit
constexpr uint64_t kUnit = kUnitSectors * 512;
constexpr uint64_t kMemberStart = 100;  // sectors of foreign data before each extent

// The same size and seed give the same bytes on every run, so a mismatch can be reproduced.
std::string Pattern(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Lays a volume's bytes out over member files as the layout says, then reads it back.
class MultiDiskTest : public ::testing::Test {
 protected:
  // Writes member images; members[i] gets rows × unit bytes at kMemberStart.
  PartitionInfo Make(uint8_t layout, const std::vector<std::string>& memberBytes) {
    PartitionInfo p;
    p.memberLayout = layout;
    p.stripeSectors = kUnitSectors;
    uint64_t total = 0;
    for (std::size_t i = 0; i < memberBytes.size(); ++i) {
      // The name depends only on the index, so a second call within one test would write to the
      // same paths; each test here calls Make once.
      const std::string path = dir.File("member" + std::to_string(i) + ".img");
      // Sixteen spare sectors follow the extent, so a read that overran it would meet file bytes
      // rather than the end of the file.
      test::MakeSparseFile(path, kMemberStart * 512 + memberBytes[i].size() + 512 * 16);
      test::WriteAt(path, 0, Pattern(kMemberStart * 512, 99));  // foreign bytes before the extent
      test::WriteAt(path, kMemberStart * 512, memberBytes[i]);
      StripeMember m;
      m.path = path;
      m.startSector = kMemberStart;
      m.sectorCount = memberBytes[i].size() / 512;
      p.members[static_cast<uint8_t>(i)] = m;
      total += m.sectorCount;
    }
    p.sectorCount = total;
    return p;
  }

  std::string Read(const PartitionInfo& p, uint64_t offset, uint64_t length, bool* ok = nullptr) {
    // The result is cut to the reported count, so comparing strings checks both the count and the
    // contents. The device argument is null because the bytes come from the members' paths.
    std::string out(length, '\0');
    uint64_t got = 0;
    const bool r = ReadVolume(nullptr, reinterpret_cast<std::byte*>(out.data()), length, got, offset, p, pool);
    if (ok) *ok = r;
    out.resize(got);
    return out;
  }

  // Members are destroyed in reverse order, so the pool goes before the directory that holds its
  // files.
  test::TempDir dir;
  DevicePool pool;
};

TEST_F(MultiDiskTest, StripedReadCrossesUnitsMembersAndRows) {
  constexpr int n = 3, rows = 4;
  const std::string volume = Pattern(n * rows * kUnit, 1);
  std::vector<std::string> members(n, std::string(rows * kUnit, '\0'));
  // Unit q lies on member q mod 3 in row q / 3: unit 7 is on member 1, row 2.
  for (uint64_t q = 0; q < n * rows; ++q)
    members[q % n].replace((q / n) * kUnit, kUnit, volume.substr(q * kUnit, kUnit));
  const PartitionInfo p = Make(member_layout::kStriped, members);

  struct Case { uint64_t offset, length; };
  // The third case covers bytes 3584 to 15871, from the end of unit 0 into unit 3, and so wraps to
  // member 0's second row. The last one starts and ends off sector boundaries.
  for (const Case c : {Case{0, 512}, Case{1024, kUnit}, Case{kUnit - 512, 3 * kUnit},
                       Case{2 * kUnit + 512, 4 * kUnit + 1024}, Case{0, n * rows * kUnit},
                       Case{777, 5000}}) {
    EXPECT_EQ(Read(p, c.offset, c.length), volume.substr(c.offset, c.length))
        << "offset " << c.offset << " length " << c.length;
  }
}

TEST_F(MultiDiskTest, SpannedReadContinuesAtNextMemberAndStopsAtTheEnd) {
  const std::string volume = Pattern(5 * kUnit + 3 * kUnit, 2);
  const std::vector<std::string> members{volume.substr(0, 5 * kUnit), volume.substr(5 * kUnit)};
  const PartitionInfo p = Make(member_layout::kSpanned, members);

  // The first 1024 bytes end member 0 and the other 3072 begin member 1.
  EXPECT_EQ(Read(p, 5 * kUnit - 1024, 4096), volume.substr(5 * kUnit - 1024, 4096));
  EXPECT_EQ(Read(p, 6 * kUnit, kUnit), volume.substr(6 * kUnit, kUnit));
  bool ok = false;
  const std::string tail = Read(p, 7 * kUnit, 4 * kUnit, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(tail, volume.substr(7 * kUnit));  // fewer bytes than asked, still a success
}

TEST_F(MultiDiskTest, Raid5LeftSymmetricReadsAndRebuildsAMissingMember) {
  constexpr int n = 4, rows = 5;
  const std::string volume = Pattern((n - 1) * rows * kUnit, 3);
  std::vector<std::string> members(n, std::string(rows * kUnit, '\0'));
  for (int r = 0; r < rows; ++r) {
    // Parity moves back one member per row (3, 2, 1, 0, 3) and data starts on the member after it,
    // wrapping round. In row 1 parity is on member 2 and units 3, 4 and 5 are on members 3, 0 and
    // 1.
    const int parity = (n - 1) - (r % n);
    std::string xorUnit(kUnit, '\0');
    for (int k = 0; k < n - 1; ++k) {
      const std::string unit = volume.substr((r * (n - 1) + k) * kUnit, kUnit);
      members[(parity + 1 + k) % n].replace(r * kUnit, kUnit, unit);
      for (uint64_t i = 0; i < kUnit; ++i) xorUnit[i] ^= unit[i];
    }
    members[parity].replace(r * kUnit, kUnit, xorUnit);
  }
  PartitionInfo p = Make(member_layout::kRaid5, members);

  EXPECT_EQ(Read(p, 0, volume.size()), volume);
  EXPECT_EQ(Read(p, 2 * kUnit + 1536, 6 * kUnit), volume.substr(2 * kUnit + 1536, 6 * kUnit));

  for (int missing = 0; missing < n; ++missing) {
    PartitionInfo degraded = p;
    // Only the path is cleared; the entry stays in the map, so the other members keep their
    // indices.
    degraded.members[static_cast<uint8_t>(missing)].path.clear();
    EXPECT_EQ(Read(degraded, 0, volume.size()), volume) << "member " << missing << " missing";
  }
  PartitionInfo twoMissing = p;
  twoMissing.members[0].path.clear();
  twoMissing.members[1].path.clear();
  bool ok = true;
  Read(twoMissing, 0, volume.size(), &ok);
  // One parity unit per row can restore one lost unit, but row 0 has data on both missing members.
  EXPECT_FALSE(ok);
}

// Two members of two units end at unit 4, where this read starts. The spare sectors behind each
// extent hold the file open past that point, so the failure comes from the extent's bounds.
TEST_F(MultiDiskTest, ReadBeyondAMemberExtentFails) {
  const std::vector<std::string> members(2, Pattern(2 * kUnit, 4));
  const PartitionInfo p = Make(member_layout::kStriped, members);
  bool ok = true;
  EXPECT_TRUE(Read(p, 4 * kUnit, 512, &ok).empty());
  EXPECT_FALSE(ok);
}

TEST_F(MultiDiskTest, MissingSpannedMemberFailsOrReadsAsAReportedGap) {
  const std::string volume = Pattern(4 * kUnit, 5);
  PartitionInfo p = Make(member_layout::kSpanned, {volume.substr(0, 2 * kUnit), volume.substr(2 * kUnit)});
  p.members[1].path.clear();
  bool ok = true;
  Read(p, kUnit, 2 * kUnit, &ok);
  EXPECT_FALSE(ok);

  auto view = OpenPartitionView(DiskInfo{}, p, pool);
  // The 'x' fill proves that the view itself writes the zeros of the gap.
  std::string out(2 * kUnit, 'x');
  const ReadOutcome r = view->Read(kUnit, {reinterpret_cast<std::byte*>(out.data()), out.size()});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bytesRead, 2 * kUnit);
  EXPECT_EQ(r.missingBytes, kUnit);
  EXPECT_EQ(out.substr(0, kUnit), volume.substr(kUnit, kUnit));
  EXPECT_EQ(out.substr(kUnit), std::string(kUnit, '\0'));
}

TEST(SingleExtentRead, UsesTheGivenDiskOffsetAndStopsAtTheDeviceEnd) {
  std::vector<std::byte> bytes(4096);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::byte>(i / 512);
  MemoryDevice dev(bytes);
  DevicePool pool;
  PartitionInfo p;
  p.startSector = 2;
  std::byte buf[1024];
  uint64_t got = 99;
  // Each sector is filled with its own number, so getting 3 rather than 5 shows that the offset
  // counts from the disk's start and startSector is not added.
  ASSERT_TRUE(ReadVolume(&dev, buf, sizeof buf, got, 3 * 512, p, pool));
  EXPECT_EQ(got, 1024u);
  EXPECT_EQ(buf[0], std::byte{3});
  EXPECT_EQ(buf[1023], std::byte{4});
  ASSERT_TRUE(ReadVolume(&dev, buf, sizeof buf, got, 7 * 512, p, pool));
  EXPECT_EQ(got, 512u);
}

TEST(PartitionView, ClipsToThePartitionAndZeroFillsTheRest) {
  std::vector<std::byte> bytes(8 * 512, std::byte{0xAB});
  auto dev = std::make_unique<MemoryDevice>(bytes, "disk.img");
  DevicePool pool;
  pool.Adopt(std::move(dev));
  DiskInfo disk;
  disk.devicePath = "disk.img";
  PartitionInfo p;
  p.startSector = 6;
  p.sectorCount = 4;  // runs past the device end: a truncated image
  auto view = OpenPartitionView(disk, p, pool);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Size(), 4u * 512);
  std::vector<std::byte> out(2048, std::byte{1});
  // Byte 512 of the partition is disk sector 7, the device's last, so one sector is read and the
  // rest of the buffer is zeroed.
  const ReadOutcome r = view->Read(512, out);
  EXPECT_EQ(r.bytesRead, 512u);
  EXPECT_EQ(out[511], std::byte{0xAB});
  EXPECT_EQ(out[512], std::byte{0});
}

}  // namespace
}  // namespace vellumar
