#include "ntfs/file_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/byte_view.h"
#include "core/volume_view.h"
#include "fs/volume_label.h"
#include "partition_fixtures.h"

namespace vellumar {
namespace {

// A file record as NTFS writes it: sequence number 0x0007 at both sector ends, the saved
// words 0xAAAA and 0xBBBB in the update-sequence array at usa.
std::vector<std::byte> Record(uint16_t usa = 0x30) {
  std::vector<std::byte> r(kFileRecordBytes);
  std::memcpy(r.data(), "FILE", 4);
  test::PutLe(r, 4, usa, 2);
  test::PutLe(r, 6, 3, 2);
  test::PutLe(r, usa, 0x0007, 2);
  test::PutLe(r, usa + 2, 0xAAAA, 2);
  test::PutLe(r, usa + 4, 0xBBBB, 2);
  test::PutLe(r, 510, 0x0007, 2);
  test::PutLe(r, 1022, 0x0007, 2);
  return r;
}

TEST(FileRecord, RepairsBothSectorEnds) {
  for (uint16_t usa : {0x30, 0x2A, 0x130, 0x22A}) {
    auto r = Record(usa);
    ASSERT_TRUE(CheckFileRecord(r)) << usa;
    EXPECT_EQ(ByteView(r).U16Le(510), 0xAAAA);
    EXPECT_EQ(ByteView(r).U16Le(1022), 0xBBBB);
  }
}

// A record that fails is left exactly as read, even when the first sector matched.
TEST(FileRecord, RejectsAndLeavesTheBufferUnchanged) {
  struct Case {
    const char* what;
    void (*edit)(std::vector<std::byte>&);
  };
  const Case cases[] = {
      {"magic", [](auto& r) { r[0] = std::byte{'B'}; }},
      {"usa offset 0x40", [](auto& r) { test::PutLe(r, 4, 0x40, 2); }},
      {"usa offset beyond the record", [](auto& r) { test::PutLe(r, 4, 0xFF30, 2); }},
      {"second sector torn", [](auto& r) { test::PutLe(r, 1022, 0x0008, 2); }},
      {"first sector torn", [](auto& r) { test::PutLe(r, 510, 0x0006, 2); }},
  };
  for (const Case& c : cases) {
    auto r = Record();
    c.edit(r);
    const auto before = r;
    EXPECT_FALSE(CheckFileRecord(r)) << c.what;
    EXPECT_EQ(r, before) << c.what;
  }
  auto shortRecord = Record();
  shortRecord.resize(1023);
  EXPECT_FALSE(CheckFileRecord(shortRecord));
}

// Record 3 ($Volume) of a hand-built NTFS volume: boot sector at 0, MFT at cluster 2, one
// sector per cluster, so the record lies at sector 2 + 6.
std::vector<std::byte> NtfsWithVolumeRecord(const std::vector<std::byte>& record) {
  std::vector<std::byte> image(16 * 512);
  test::PutLe(image, 11, 512, 2);
  image[13] = std::byte{1};
  test::PutLe(image, 48, 2, 4);
  std::memcpy(image.data() + 8 * 512, record.data(), record.size());
  return image;
}

std::string NtfsLabelAt(const BlockDevice& device) {
  const auto boot = ReadBytes(device, 0, 512);
  return NtfsLabel(*OpenRangeView(device, 0, device.Size()), ByteView(boot));
}

TEST(FileRecord, NtfsLabelWalkEndsOnBrokenAttributes) {
  auto record = Record();
  test::PutLe(record, 20, 0x38, 2);  // first attribute
  // $STANDARD_INFORMATION with length 0: the walk must stop instead of spinning on it.
  test::PutLe(record, 0x38, 0x10, 4);
  test::PutLe(record, 0x3C, 0, 4);
  MemoryDevice zeroLength(NtfsWithVolumeRecord(record));
  EXPECT_EQ(NtfsLabelAt(zeroLength), "");

  // A label attribute whose value runs past the record is cut at the record's end.
  test::PutLe(record, 0x3C, 0x18, 4);
  test::PutLe(record, 0x50, 0x60, 4);
  test::PutLe(record, 0x54, 0x20, 4);
  test::PutLe(record, 0x60, 0xFFFFFFF0, 4);       // value length
  test::PutLe(record, 0x64, 1024 - 0x50 - 8, 2);  // value offset: 8 bytes before the record's end
  std::memcpy(record.data() + 1016, "A\0B\0C\0", 6);
  MemoryDevice cut(NtfsWithVolumeRecord(record));
  // The last word of the record is the restored 0xBBBB, read as U+BBBB.
  EXPECT_EQ(NtfsLabelAt(cut), "ABC\xEB\xAE\xBB");
}

TEST(FileRecord, RealNtfsVolumeRecordAndLabel) {
  test::TempDir dir;
  const std::string path = test::MakeFs(dir, test::Fs::kNtfs, 8, "Archive 2024", 63);
  auto device = OpenReadOnly(path).device;
  ASSERT_TRUE(device);
  const auto boot = ReadBytes(*device, 0, 512);
  const uint64_t mft = ByteView(boot).U64Le(48) * ByteView(boot).U8(13);
  auto record = ReadBytes(*device, (mft + 6) * 512, kFileRecordBytes);
  ASSERT_TRUE(CheckFileRecord(record));
  EXPECT_EQ(NtfsLabelAt(*device), "Archive 2024");
  EXPECT_EQ(test::Blkid(path, 0)["LABEL"], "Archive 2024");
}

}  // namespace
}  // namespace vellumar
