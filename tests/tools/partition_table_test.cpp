// The partition-table backup file and the rebuilt sector 0, on hand-made disk records: the
// sectors a backup takes and its trailer, files that are no backups, the refusals of the
// restore, and the entries the rebuild writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/partition_table_backup.h"
#include "tools/partition_table_rebuild.h"

namespace vellumar {
namespace {

// Runs the backup and rebuild functions in memory, with DiskInfo records and a fake device in
// place of a real disk. In the backup path, BackupSectors picks the sectors, MakeBackup copies
// them and appends a text trailer, ParseBackup splits the file again, and RestoreRefusal compares
// the result with a disk, where an empty text means that nothing objects. In the rebuild path,
// RebuildRows offers partitions by their index in the disk's list, and RebuiltTableSector turns
// ticked indexes into entries over a copy of the old sector.
std::vector<std::byte> Bytes(const std::string& text) {
  const auto* p = reinterpret_cast<const std::byte*>(text.data());
  return {p, p + text.size()};
}

// The tests below use found as 0 for an entry of the table, 1 for inferred and 2 for found by the
// search. The type byte is given apart from the kind, and a rebuilt entry is expected to carry it.
PartitionInfo Partition(uint64_t start, uint64_t count, FsKind kind, uint8_t typeByte, uint32_t found = 0) {
  PartitionInfo p;
  p.startSector = start;
  p.sectorCount = count;
  p.fsKind = kind;
  p.typeByte = typeByte;
  p.foundBySearch = found;
  p.name = "Partition";
  return p;
}

TEST(PartitionTableBackup, TakesTheTableAndFirstSectorsWithFullByteOffsets) {
  DiskInfo disk;
  disk.vendorId = "disk.img";
  disk.devicePath = "/images/disk.img";
  disk.sizeBytes = 20ull << 30;
  disk.partitions.push_back(Partition(63, 1000, FsKind::kNtfs, 7));
  disk.partitions.push_back(Partition(10'000'000, 100, FsKind::kFat32, 11));  // beyond 4 GiB
  // The NTFS partition gives two sectors, its first one and 63 + 1000 = 1063, just after its
  // counted sectors; the FAT32 one gives its first sector only.
  EXPECT_EQ(BackupSectors(disk), (std::vector<uint64_t>{0, 63, 1063, 10'000'000}));

  // Each sector holds its own number, so that the order can be seen.
  class NumberedSectors : public BlockDevice {
   public:
    // The remainder by 251 keeps each number within one byte. The four sectors taken give 0, 63,
    // 59 and 160, all different, so a swapped or repeated sector would show.
    int64_t ReadAt(uint64_t offset, std::span<std::byte> out) const override {
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::byte>((offset + i) / 512 % 251);
      return static_cast<int64_t>(out.size());
    }
    uint64_t Size() const override { return 20ull << 30; }
    const std::string& Path() const override { return path_; }
    std::string path_ = "/images/disk.img";
  } device;
  const BackupFile file = MakeBackup(disk, device);
  ASSERT_TRUE(file.error.empty()) << file.error;
  // Offsets are in bytes: 63 * 512 = 32256 and 1063 * 512 = 544256. The last, 5120000000, is above
  // 2^32 and would come out wrong if cut to 32 bits.
  const std::string trailer = "0^32256^544256^5120000000^/images/disk.img^disk.img";
  ASSERT_EQ(file.bytes.size(), 4 * 512 + trailer.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.bytes.data()) + 4 * 512, trailer.size()), trailer);
  EXPECT_EQ(file.bytes[3 * 512], static_cast<std::byte>(10'000'000 % 251));

  std::string error;
  const auto parsed = ParseBackup(file.bytes, &error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->offsets, (std::vector<uint64_t>{0, 32256, 544256, 5'120'000'000}));
  EXPECT_EQ(parsed->devicePath, "/images/disk.img");
  EXPECT_EQ(parsed->displayName, "disk.img");
  EXPECT_EQ(RestoreRefusal(*parsed, disk), "");

  // Too many partitions for a trailer below 512 bytes: no file at all.
  for (int i = 0; i < 30; ++i) disk.partitions.push_back(Partition(20'000'000 + i * 1000, 10, FsKind::kFat16, 6));
  const BackupFile tooLong = MakeBackup(disk, device);
  EXPECT_TRUE(tooLong.bytes.empty());
  EXPECT_NE(tooLong.error.find("512"), std::string::npos);
}

// Two stages are kept apart: ParseBackup judges the file alone, by its sector count and its
// fields, and RestoreRefusal judges a well-formed backup against one disk. The last two fields are
// path and name, and those before them are offsets, one for each sector.
TEST(PartitionTableBackup, FilesThatAreNoBackupsAndBackupsOfOtherDisksAreRefused) {
  const std::string sector(512, 'x');
  const struct {
    const char* what;
    std::string content;
  } notBackups[] = {
      {"empty", ""},
      {"no fields", sector + "abc"},
      {"an offset that is no number", sector + "1x^/dev/a^A"},
      {"more offsets than sectors", sector + "0^512^/dev/a^A"},
      {"fewer offsets than sectors", sector + sector + "0^/dev/a^A"},
  };
  for (const auto& c : notBackups) {
    // A fresh string for each case, so that a reason left by the case before cannot satisfy the
    // check.
    std::string error;
    EXPECT_FALSE(ParseBackup(Bytes(c.content), &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  DiskInfo disk;
  disk.vendorId = "A";
  // Eight sectors: the last begins at 7 * 512 = 3584, and 4096 is the first byte past the end. The
  // device path is never set, yet the first case is accepted, so the name decides and not the
  // path.
  disk.sizeBytes = 4096;
  const struct {
    const char* what;
    std::string trailer;
    bool refused;
  } restores[] = {
      {"its own disk", "0^/dev/a^A", false},
      {"another disk's name", "0^/dev/a^B", true},
      {"an offset inside a sector", "100^/dev/a^A", true},
      {"the last sector", "3584^/dev/a^A", false},
      {"past the end", "4096^/dev/a^A", true},
  };
  for (const auto& c : restores) {
    const auto parsed = ParseBackup(Bytes(sector + c.trailer), nullptr);
    ASSERT_TRUE(parsed) << c.what;
    EXPECT_EQ(!RestoreRefusal(*parsed, disk).empty(), c.refused) << c.what;
  }
}

// Copies the bytes because entry fields are not aligned: 446 + 8 = 454 is no multiple of 4. The
// value comes out in the host's byte order, which matches the table's on little-endian machines
// only. The caller keeps at + 4 within the sector.
uint32_t U32At(const std::vector<std::byte>& s, std::size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

TEST(PartitionTableRebuild, RowsAndTheEntriesOfTheTickedVolumes) {
  DiskInfo disk;
  disk.sizeBytes = 1ull << 30;
  disk.partitions.push_back(Partition(2048, 4096, FsKind::kFat32, 12));     // 0: in the table
  disk.partitions.push_back(Partition(2048, 4096, FsKind::kFat32, 11, 2));  // found again: no row
  disk.partitions.push_back(Partition(10000, 1000, FsKind::kNtfs, 7, 2));   // 2: found NTFS
  disk.partitions.push_back(Partition(20000, 500, FsKind::kFat16, 6, 1));   // inferred: no row
  disk.partitions.push_back(Partition(30000, 800, FsKind::kXfs, 131, 2));   // not NTFS or FAT: no row
  disk.partitions.push_back(Partition(40000, 900, FsKind::kFat16, 6, 2));   // 5
  // Makes this partition a logical one, which its row must report.
  disk.partitions[5].entryKind = 2;
  std::vector<std::size_t> rows;
  for (const RebuildRow& r : RebuildRows(disk)) rows.push_back(r.partition);
  EXPECT_EQ(rows, (std::vector<std::size_t>{0, 2, 5}));
  EXPECT_TRUE(RebuildRows(disk).back().logical);

  // The old sector: boot code, status and CHS bytes, four entries of 0xEE.
  std::vector<std::byte> old(512, std::byte{0xEE});
  std::string error;
  // The ticks are indexes into disk.partitions, given here as 5 before 2 to show that their order
  // does not decide the order of the entries.
  const auto sector = RebuiltTableSector(ByteView(old), disk, {5, 2}, &error);
  ASSERT_TRUE(sector) << error;
  EXPECT_EQ((*sector)[446 + 4], std::byte{7});  // list order: the NTFS first
  EXPECT_EQ(U32At(*sector, 446 + 8), 10000u);
  EXPECT_EQ(U32At(*sector, 446 + 12), 1001u) << "an NTFS volume found by its boot sector, one sector longer";
  EXPECT_EQ((*sector)[446 + 16 + 4], std::byte{6});
  EXPECT_EQ(U32At(*sector, 446 + 16 + 12), 900u);
  EXPECT_EQ((*sector)[446], std::byte{0xEE}) << "the status byte keeps its value";
  EXPECT_EQ((*sector)[446 + 1], std::byte{0xEE}) << "the CHS bytes keep their values";
  // Two entries fill 446 to 477; the two unused slots must be cleared, or the old 0xEE bytes would
  // stand as partitions.
  for (std::size_t i = 446 + 32; i < 510; ++i) EXPECT_EQ((*sector)[i], std::byte{0}) << i;
  EXPECT_EQ((*sector)[510], std::byte{0x55});
  EXPECT_EQ((*sector)[511], std::byte{0xAA});
  EXPECT_EQ((*sector)[0], std::byte{0xEE}) << "the boot code stays";

  // None ticked, five ticks, a found duplicate, a volume of another file system.
  for (const std::vector<std::size_t>& refused : {std::vector<std::size_t>{}, std::vector<std::size_t>{0, 2, 5, 0, 2},
                                                  std::vector<std::size_t>{1}, std::vector<std::size_t>{4}}) {
    EXPECT_FALSE(RebuiltTableSector(ByteView(old), disk, refused, &error)) << refused.size();
  }
  // The largest 32-bit start is 4,294,967,295. This change comes last because partition 1 counts
  // as a duplicate only while partition 0 has the same start.
  disk.partitions[0].startSector = 5'000'000'000;  // no 32-bit entry holds it
  EXPECT_FALSE(RebuiltTableSector(ByteView(old), disk, {0}, &error));
}

}  // namespace
}  // namespace vellumar
