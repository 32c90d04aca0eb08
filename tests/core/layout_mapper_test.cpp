// Volumes over member extents (striped, spanned, RAID-5) laid out in member files and read
// back through the layout mapper; the layout's completeness; single partitions.
#include "core/layout_mapper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "core/member_volume_layout.h"
#include "core/volume_view.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vellumar {
namespace {

constexpr uint32_t kUnitSectors = 8;  // 4 KiB stripe unit
constexpr uint64_t kUnit = kUnitSectors * 512;
constexpr uint64_t kMemberStart = 100;  // sectors of foreign data before each extent

std::string Pattern(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Bytes of the RAID-5 members that hold volume left-symmetrically in rows of n - 1 units.
std::vector<std::string> Raid5Members(const std::string& volume, int n) {
  const uint64_t rows = volume.size() / kUnit / (n - 1);
  std::vector<std::string> members(n, std::string(rows * kUnit, '\0'));
  for (uint64_t r = 0; r < rows; ++r) {
    const uint64_t parity = (n - 1) - (r % n);
    std::string xorUnit(kUnit, '\0');
    for (int k = 0; k < n - 1; ++k) {
      const std::string unit = volume.substr((r * (n - 1) + k) * kUnit, kUnit);
      members[(parity + 1 + k) % n].replace(r * kUnit, kUnit, unit);
      for (uint64_t i = 0; i < kUnit; ++i) xorUnit[i] ^= unit[i];
    }
    members[parity].replace(r * kUnit, kUnit, xorUnit);
  }
  return members;
}

// A device whose reads from a byte on fail, as a bad sector would.
class FailingDevice : public BlockDevice {
 public:
  FailingDevice(std::vector<std::byte> bytes, uint64_t badFrom, std::string path)
      : inner_(std::move(bytes), std::move(path)), badFrom_(badFrom) {}
  int64_t ReadAt(uint64_t offset, std::span<std::byte> out) const override {
    if (offset + out.size() > badFrom_) return -1;
    return inner_.ReadAt(offset, out);
  }
  uint64_t Size() const override { return inner_.Size(); }
  const std::string& Path() const override { return inner_.Path(); }

 private:
  MemoryDevice inner_;
  uint64_t badFrom_;
};

// Lays a volume's bytes out over member files as the layout says, then reads it back.
class MultiDiskTest : public ::testing::Test {
 protected:
  // Writes member images; members[i] gets its bytes at kMemberStart. The volume's size is
  // the data the members hold.
  PartitionInfo Make(uint8_t layout, const std::vector<std::string>& memberBytes) {
    PartitionInfo p;
    p.memberLayout = layout;
    p.stripeSectors = kUnitSectors;
    uint64_t total = 0;
    for (std::size_t i = 0; i < memberBytes.size(); ++i) {
      const std::string path = dir.File("volume" + std::to_string(made) + "-member" + std::to_string(i) + ".img");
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
    if (layout == member_layout::kRaid5) total -= total / memberBytes.size();
    ++made;
    p.sectorCount = total;
    return p;
  }

  std::string Read(const PartitionInfo& p, uint64_t offset, uint64_t length, ReadOutcome* outcome = nullptr) {
    auto view = OpenPartitionView(DiskInfo{}, p, pool);
    EXPECT_NE(view, nullptr);
    std::string out(length, 'x');
    const ReadOutcome r = view->Read(offset, {reinterpret_cast<std::byte*>(out.data()), out.size()});
    if (outcome) *outcome = r;
    EXPECT_EQ(out.substr(r.bytesRead), std::string(length - r.bytesRead, '\0')) << "the rest is zeroed";
    out.resize(r.bytesRead);
    return out;
  }

  LayoutHealth Health(const PartitionInfo& p) { return CheckLayout(MemberVolumeLayout(p, pool)); }

  test::TempDir dir;
  DevicePool pool;  // keeps a device open, with its size, from the first read on
  int made = 0;
};

TEST_F(MultiDiskTest, StripedReadCrossesUnitsMembersAndRows) {
  constexpr int n = 3, rows = 4;
  const std::string volume = Pattern(n * rows * kUnit, 1);
  std::vector<std::string> members(n, std::string(rows * kUnit, '\0'));
  for (uint64_t q = 0; q < n * rows; ++q)
    members[q % n].replace((q / n) * kUnit, kUnit, volume.substr(q * kUnit, kUnit));
  const PartitionInfo p = Make(member_layout::kStriped, members);
  EXPECT_EQ(Health(p), LayoutHealth::kWhole);

  struct Case {
    uint64_t offset, length;
  };
  for (const Case c : {Case{0, 512}, Case{1024, kUnit}, Case{kUnit - 512, 3 * kUnit},
                       Case{2 * kUnit + 512, 4 * kUnit + 1024}, Case{0, n * rows * kUnit}, Case{777, 5000}}) {
    ReadOutcome r;
    EXPECT_EQ(Read(p, c.offset, c.length, &r), volume.substr(c.offset, c.length))
        << "offset " << c.offset << " length " << c.length;
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.missingBytes, 0u);
  }
}

TEST_F(MultiDiskTest, SpannedReadContinuesAtNextMemberAndStopsAtTheEnd) {
  const std::string volume = Pattern(5 * kUnit + 3 * kUnit, 2);
  const std::vector<std::string> members{volume.substr(0, 5 * kUnit), volume.substr(5 * kUnit)};
  const PartitionInfo p = Make(member_layout::kSpanned, members);

  EXPECT_EQ(Read(p, 5 * kUnit - 1024, 4096), volume.substr(5 * kUnit - 1024, 4096));
  EXPECT_EQ(Read(p, 6 * kUnit, kUnit), volume.substr(6 * kUnit, kUnit));
  ReadOutcome r;
  const std::string tail = Read(p, 7 * kUnit, 4 * kUnit, &r);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.missingBytes, 0u);
  EXPECT_EQ(tail, volume.substr(7 * kUnit));  // fewer bytes than asked: the volume ends
}

TEST_F(MultiDiskTest, Raid5LeftSymmetricReadsAndRebuildsAMissingMember) {
  constexpr int n = 4, rows = 5;
  const std::string volume = Pattern((n - 1) * rows * kUnit, 3);
  const PartitionInfo p = Make(member_layout::kRaid5, Raid5Members(volume, n));
  ASSERT_EQ(p.sectorCount * 512, volume.size());

  EXPECT_EQ(Read(p, 0, volume.size()), volume);
  EXPECT_EQ(Read(p, 2 * kUnit + 1536, 6 * kUnit), volume.substr(2 * kUnit + 1536, 6 * kUnit));

  for (int missing = 0; missing < n; ++missing) {
    PartitionInfo degraded = p;
    degraded.members[static_cast<uint8_t>(missing)].path.clear();
    ReadOutcome r;
    EXPECT_EQ(Read(degraded, 0, volume.size(), &r), volume) << "member " << missing << " missing";
    EXPECT_EQ(r.missingBytes, 0u);
    EXPECT_EQ(Health(degraded), LayoutHealth::kDegraded);
  }

  // Two members gone: units whose data lies on them cannot be rebuilt and read as counted
  // zeros; the others still read. Parity on members 3, 2, 1, 0, 3 by row leaves 2, 2, 1, 1, 2
  // units per row on members 0 and 1.
  PartitionInfo twoMissing = p;
  twoMissing.members[0].path.clear();
  twoMissing.members[1].path.clear();
  EXPECT_EQ(Health(twoMissing), LayoutHealth::kIncomplete);
  ReadOutcome r;
  const std::string out = Read(twoMissing, 0, volume.size(), &r);
  EXPECT_TRUE(r.ok);
  ASSERT_EQ(out.size(), volume.size());
  EXPECT_EQ(r.missingBytes, 8 * kUnit);
  uint64_t zeroUnits = 0;
  for (uint64_t q = 0; q < volume.size() / kUnit; ++q) {
    const std::string unit = out.substr(q * kUnit, kUnit);
    if (unit == std::string(kUnit, '\0'))
      ++zeroUnits;
    else
      EXPECT_EQ(unit, volume.substr(q * kUnit, kUnit)) << "unit " << q;
  }
  EXPECT_EQ(zeroUnits * kUnit, r.missingBytes);
}

// Bytes no member can give are counted zeros: a member cut short by its image's end (RAID-5
// rebuilds it), a volume record larger than its members, a missing spanned member.
TEST_F(MultiDiskTest, BytesNoMemberHoldsReadAsCountedZeros) {
  const std::string striped = Pattern(4 * kUnit, 4);
  std::vector<std::string> halves(2, std::string(2 * kUnit, '\0'));
  for (uint64_t q = 0; q < 4; ++q) halves[q % 2].replace((q / 2) * kUnit, kUnit, striped.substr(q * kUnit, kUnit));
  PartitionInfo p = Make(member_layout::kStriped, halves);
  p.sectorCount += 2 * kUnitSectors;  // the record claims two units more than the members hold
  EXPECT_EQ(Health(p), LayoutHealth::kIncomplete);
  ReadOutcome r;
  EXPECT_EQ(Read(p, 3 * kUnit, 3 * kUnit, &r), striped.substr(3 * kUnit) + std::string(2 * kUnit, '\0'));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.missingBytes, 2 * kUnit);

  // Member 1 of a striped volume cut 1 KiB into its second unit.
  PartitionInfo c = Make(member_layout::kStriped, halves);
  ::truncate(c.members[1].path.c_str(), (kMemberStart * 512 + kUnit + 1024));
  EXPECT_EQ(Health(c), LayoutHealth::kIncomplete);
  const std::string cut = Read(c, 0, 4 * kUnit, &r);
  EXPECT_EQ(cut.substr(0, 3 * kUnit + 1024), striped.substr(0, 3 * kUnit + 1024));
  EXPECT_EQ(r.missingBytes, kUnit - 1024);

  const std::string span = Pattern(4 * kUnit, 5);
  PartitionInfo s = Make(member_layout::kSpanned, {span.substr(0, 2 * kUnit), span.substr(2 * kUnit)});
  s.members[1].path.clear();
  EXPECT_EQ(Health(s), LayoutHealth::kIncomplete);
  EXPECT_EQ(Read(s, kUnit, 2 * kUnit, &r), span.substr(kUnit, kUnit) + std::string(kUnit, '\0'));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.missingBytes, kUnit);

  const std::string raid = Pattern(3 * 2 * kUnit, 6);
  PartitionInfo d = Make(member_layout::kRaid5, Raid5Members(raid, 3));
  ::truncate(d.members[2].path.c_str(), kMemberStart * 512 + 1536);
  EXPECT_EQ(Health(d), LayoutHealth::kDegraded);
  EXPECT_EQ(Read(d, 0, raid.size(), &r), raid);
  EXPECT_EQ(r.missingBytes, 0u);
}

TEST_F(MultiDiskTest, AnIoErrorOnAMemberIsReported) {
  const std::string volume = Pattern(4 * kUnit, 7);
  PartitionInfo p = Make(member_layout::kSpanned, {volume.substr(0, 2 * kUnit), volume.substr(2 * kUnit)});
  std::vector<std::byte> bytes(kMemberStart * 512 + 2 * kUnit);
  std::memcpy(bytes.data() + kMemberStart * 512, volume.data() + 2 * kUnit, 2 * kUnit);
  pool.Adopt(std::make_unique<FailingDevice>(bytes, kMemberStart * 512 + kUnit, "bad"));
  p.members[1].path = "bad";
  ReadOutcome r;
  EXPECT_EQ(Read(p, 0, 3 * kUnit, &r), volume.substr(0, 3 * kUnit));
  EXPECT_TRUE(r.ok);
  const std::string out = Read(p, 0, 4 * kUnit, &r);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(out.substr(0, 2 * kUnit), volume.substr(0, 2 * kUnit));
  EXPECT_EQ(r.missingBytes, 2 * kUnit);  // the failed piece reads as zeros, counted
}

// Layouts built by hand: holes, mirror copies, members past their device's end.
TEST(CheckLayout, NeedsEveryByteOnAPresentMemberOrAWholeCopy) {
  MemoryDevice dev(std::vector<std::byte>(64 * 1024), "dev");
  const LayoutMember present{&dev, 0, 16 * 1024}, absent{nullptr, 0, 16 * 1024};
  const LayoutMember shortMember{&dev, 56 * 1024, 16 * 1024};  // 8 KiB past the device's end
  auto linear = [](uint64_t start, LayoutMember m) {
    return LayoutSegment{start, 16 * 1024, LayoutKind::kLinear, 0, {m}};
  };
  struct Case {
    const char* what;
    VolumeLayout layout;
    LayoutHealth health;
  };
  const Case cases[] = {
      {"two linear segments", {{linear(0, present), linear(16 * 1024, present)}, 32 * 1024}, LayoutHealth::kWhole},
      {"a hole between them", {{linear(0, present), linear(32 * 1024, present)}, 48 * 1024}, LayoutHealth::kIncomplete},
      {"a missing member", {{linear(0, present), linear(16 * 1024, absent)}, 32 * 1024}, LayoutHealth::kIncomplete},
      {"a member past its device's end", {{linear(0, shortMember)}, 16 * 1024}, LayoutHealth::kIncomplete},
      {"a mirror with one whole copy", {{linear(0, absent), linear(0, present)}, 16 * 1024}, LayoutHealth::kDegraded},
      {"a mirror with both copies", {{linear(0, present), linear(0, present)}, 16 * 1024}, LayoutHealth::kWhole},
      {"a mirror with no whole copy",
       {{linear(0, absent), linear(0, shortMember)}, 16 * 1024},
       LayoutHealth::kIncomplete},
      {"a striped segment without chunk",
       {{{0, 16 * 1024, LayoutKind::kStriped, 0, {present, present}}}, 16 * 1024},
       LayoutHealth::kIncomplete},
      {"a volume larger than its segments", {{linear(0, present)}, 20 * 1024}, LayoutHealth::kIncomplete},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckLayout(c.layout), c.health) << c.what;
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
  const ReadOutcome r = view->Read(512, out);
  EXPECT_EQ(r.bytesRead, 512u);
  EXPECT_EQ(out[511], std::byte{0xAB});
  EXPECT_EQ(out[512], std::byte{0});
}

}  // namespace
}  // namespace vellumar
