/*
 * Checks the recognisers for FAT, NTFS, exFAT, ext, XFS and HFS against freshly formatted volumes,
 * damaged copies of some of them and hand-built HFS blocks. A volume is made in a temporary
 * folder, its first 2048 bytes are read into memory, and the checks then work on those bytes
 * alone. The ext and HFS functions get a view that starts at byte 1024 of the volume, the others
 * one that starts at byte 0. For ext the family name, size and label are compared too, and for HFS
 * the volume name.
 */
#include "fs/boot_sector_tests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "fs/mac_roman.h"
#include "partition/partition_fixtures.h"
#include "xfs/superblock.h"

namespace vellumar {
namespace {

using test::Fs;

// An image that cannot be opened counts as a test failure but still yields 2048 zero bytes, so
// callers can cut a view at 1024 without a check of their own. The length covers the boot sector
// and the 1024 bytes that follow offset 1024.
std::vector<std::byte> Head(const std::string& path) {
  auto device = OpenReadOnly(path).device;
  EXPECT_TRUE(device);
  return device ? ReadBytes(*device, 0, 2048) : std::vector<std::byte>(2048);
}

// hfs holds the number from HfsSignatureKind, 0 for no match, while the rest are yes or no. Judge
// and the expected rows fill the fields by position, so reordering them here means reordering them
// there.
struct Verdicts {
  bool fat16, fat32, ntfs, exfat, ext, xfs;
  uint32_t hfs;
};

// Every recogniser sees the same head, so a volume accepted by a second one shows up as an extra
// true verdict.
Verdicts Judge(const std::vector<std::byte>& head) {
  const ByteView boot(head);
  const ByteView at1024 = boot.Sub(1024);
  return {CheckFat16Boot(boot),       CheckFat32Boot(boot),  CheckNtfsBoot(boot),     CheckExfatBoot(boot),
          CheckExtSuperblock(at1024), CheckSuperblock(boot), HfsSignatureKind(at1024)};
}

// Each tool's volume passes its own test and no other.
TEST(BootSectorTests, EachRealVolumePassesOnlyItsOwnTest) {
  test::TempDir dir;
  struct Case {
    Fs fs;
    uint64_t mib;
    Verdicts expected;
  };
  const Case cases[] = {
      {Fs::kFat16, 16, {true, false, false, false, false, false, 0}},
      {Fs::kFat32, 33, {false, true, false, false, false, false, 0}},
      {Fs::kNtfs, 8, {false, false, true, false, false, false, 0}},
      {Fs::kExfat, 8, {false, false, false, true, false, false, 0}},
      {Fs::kExt2, 16, {false, false, false, false, true, false, 0}},
      {Fs::kExt4, 16, {false, false, false, false, true, false, 0}},
      {Fs::kExt4, 4, {false, false, false, false, true, false, 0}},  // one group, fewer blocks than it holds
      {Fs::kExt4, 8, {false, false, false, false, true, false, 0}},  // one full group
      {Fs::kXfs5, 16, {false, false, false, false, false, true, 0}},
      {Fs::kXfs4, 16, {false, false, false, false, false, true, 0}},
      {Fs::kHfs, 4, {false, false, false, false, false, false, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fs));
    const Verdicts v = Judge(Head(test::MakeFs(dir, c.fs, c.mib, "LBL", 2048)));
    EXPECT_EQ(v.fat16, c.expected.fat16);
    EXPECT_EQ(v.fat32, c.expected.fat32);
    EXPECT_EQ(v.ntfs, c.expected.ntfs);
    EXPECT_EQ(v.exfat, c.expected.exfat);
    EXPECT_EQ(v.ext, c.expected.ext);
    EXPECT_EQ(v.xfs, c.expected.xfs);
    EXPECT_EQ(v.hfs, c.expected.hfs);
  }
}

// One broken field at a time must make a real boot sector or superblock fail its test.
TEST(BootSectorTests, OneBrokenFieldFailsTheTest) {
  test::TempDir dir;
  const auto fat32 = Head(test::MakeFs(dir, Fs::kFat32, 33, "F"));
  const auto ntfs = Head(test::MakeFs(dir, Fs::kNtfs, 8, "N", 2048));
  const auto ext4 = Head(test::MakeFs(dir, Fs::kExt4, 16, "E"));
  const auto exfat = Head(test::MakeFs(dir, Fs::kExfat, 8, "X"));
  using Edit = std::function<void(std::vector<std::byte>&)>;
  struct Case {
    const char* what;
    // Points at one of the four heads above, which must outlive the table.
    const std::vector<std::byte>* base;
    Edit edit;
    std::function<bool(const std::vector<std::byte>&)> test;
  };
  auto fat32Test = [](const auto& b) { return CheckFat32Boot(ByteView(b)); };
  auto ntfsTest = [](const auto& b) { return CheckNtfsBoot(ByteView(b)); };
  // Only this test moves its view to 1024, which is why the ext edits below add 1024 to the field
  // offset: the magic at 56 is written at byte 1080.
  auto extTest = [](const auto& b) { return CheckExtSuperblock(ByteView(b).Sub(1024)); };
  auto exfatTest = [](const auto& b) { return CheckExfatBoot(ByteView(b)); };
  const Case cases[] = {
      {"fat32 signature", &fat32, [](auto& b) { test::PutLe(b, 510, 0, 2); }, fat32Test},
      {"fat32 one FAT", &fat32, [](auto& b) { b[16] = std::byte{1}; }, fat32Test},
      {"fat32 backup boot 0", &fat32, [](auto& b) { test::PutLe(b, 50, 0, 2); }, fat32Test},
      {"fat32 4K sectors", &fat32, [](auto& b) { test::PutLe(b, 11, 4096, 2); }, fat32Test},
      {"ntfs hidden sectors 0", &ntfs, [](auto& b) { test::PutLe(b, 28, 0, 4); }, ntfsTest},
      {"ntfs oem id", &ntfs, [](auto& b) { b[3] = std::byte{'X'}; }, ntfsTest},
      {"ext creator os Hurd", &ext4, [](auto& b) { test::PutLe(b, 1024 + 72, 1, 4); }, extTest},
      {"ext inode size 64", &ext4, [](auto& b) { test::PutLe(b, 1024 + 88, 64, 2); }, extTest},
      {"ext block log 22", &ext4, [](auto& b) { test::PutLe(b, 1024 + 24, 22, 4); }, extTest},
      {"ext block log 200", &ext4, [](auto& b) { test::PutLe(b, 1024 + 24, 200, 4); }, extTest},
      {"ext never written", &ext4, [](auto& b) { test::PutLe(b, 1024 + 48, 0, 4); }, extTest},
      {"ext free inodes", &ext4, [](auto& b) { test::PutLe(b, 1024 + 16, 0xFFFFFFFF, 4); }, extTest},
      {"ext magic", &ext4, [](auto& b) { test::PutLe(b, 1024 + 56, 0xEF51, 2); }, extTest},
      {"exfat must-be-zero", &exfat, [](auto& b) { b[63] = std::byte{1}; }, exfatTest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Several cases share one base, so each edits its own copy and no damage carries over to the
    // next.
    auto bytes = *c.base;
    // The untouched copy has to pass first; otherwise the refusal after the edit would say nothing
    // about the edited field.
    ASSERT_TRUE(c.test(bytes));
    c.edit(bytes);
    EXPECT_FALSE(c.test(bytes));
  }
}

TEST(BootSectorTests, ExtFamilyNameSizeAndLabel) {
  test::TempDir dir;
  struct Case {
    Fs fs;
    const char* name;
  };
  for (const Case c : {Case{Fs::kExt2, "EXT2"}, Case{Fs::kExt3, "EXT3"}, Case{Fs::kExt4, "EXT4"}}) {
    const auto head = Head(test::MakeFs(dir, c.fs, 16, "home-disk"));
    const ByteView sb = ByteView(head).Sub(1024);
    ASSERT_TRUE(CheckExtSuperblock(sb)) << c.name;
    EXPECT_EQ(ExtFamilyName(sb), c.name);
    // 16 MiB in sectors of 512 bytes is 32768.
    EXPECT_EQ(ExtVolumeSectors(sb, 512), 16 * test::kMiB / 512);
    EXPECT_EQ(ExtLabel(sb), "home-disk");
  }
}

// 805306368 blocks of 4 KiB: the size needs the high block-count word's 64-bit arithmetic.
TEST(BootSectorTests, ThreeTebibyteExt4ReportsItsFullSize) {
  test::TempDir dir;
  const std::string path = dir.File("big.img");
  // The file is sparse, so its 3 TiB are a length and not used disk space.
  test::MakeSparseFile(path, 3ULL << 40);
  // The lazy options spare mke2fs from writing out the inode tables and the journal, and nodiscard
  // skips the discard pass, which keeps the run short and the file small.
  test::Run({"mke2fs", "-q", "-F", "-t", "ext4", "-E", "lazy_itable_init=1,lazy_journal_init=1,nodiscard", path});
  const auto head = Head(path);
  const ByteView sb = ByteView(head).Sub(1024);
  ASSERT_TRUE(CheckExtSuperblock(sb));
  // 6442450944 sectors, more than 32 bits can hold although the block count itself fits; a product
  // cut to 32 bits would give 2147483648.
  EXPECT_EQ(ExtVolumeSectors(sb, 512), (3ULL << 40) / 512);
  EXPECT_EQ(ExtVolumeSectors(sb, 4096), (3ULL << 40) / 4096);
}

TEST(BootSectorTests, HfsSignatureKinds) {
  // sig goes to byte 0 of the block and embedded to byte 124. The second word matters only after
  // BD: zeros give 1, H+ gives 4 and HX gives 0, while XX stays 0 even with H+ behind it.
  struct Case {
    const char* sig;
    const char* embedded;
    uint32_t kind;
  };
  const Case cases[] = {
      {"BD", "\0\0", 1}, {"BD", "H+", 4}, {"BD", "HX", 0},     {"H+", "\0\0", 2},
      {"HX", "\0\0", 3}, {"XX", "H+", 0}, {"\0\0", "\0\0", 0},
  };
  for (const Case& c : cases) {
    std::vector<std::byte> block(512);
    // Exactly two bytes are copied, which lets the zero pairs in the table work where a string
    // copy would stop at once.
    std::memcpy(block.data(), c.sig, 2);
    std::memcpy(block.data() + 124, c.embedded, 2);
    EXPECT_EQ(HfsSignatureKind(ByteView(block)), c.kind) << c.sig << "/" << c.embedded;
  }
  // A buffer too short for the embedded signature is plain HFS only when the word reads 0.
  const char shortBlock[] = {'B', 'D'};
  EXPECT_EQ(HfsSignatureKind(ByteView(shortBlock, 2)), 1u);
  EXPECT_EQ(HfsSignatureKind(ByteView()), 0u);
}

TEST(BootSectorTests, HfsVolumeNameIsMacRoman) {
  std::vector<std::byte> block(512);
  // A length byte comes first, at offset 36, and the five characters follow from 37. They turn
  // into six UTF-8 bytes, because the accented letter takes two.
  const unsigned char name[] = {5, 'C', 'a', 'f', 0x8E, '!'};  // 0x8E is é
  std::memcpy(block.data() + 36, name, sizeof name);
  EXPECT_EQ(HfsVolumeName(ByteView(block)), "Caf\xC3\xA9!");
  // 0xF0 becomes the three bytes of U+F8FF, and the conversion ends at the zero byte, so y is not
  // in the result although the view covers it.
  const unsigned char apple[] = {0xF0, 'x', 0, 'y'};
  EXPECT_EQ(MacRomanToUtf8(ByteView(apple, sizeof apple)), "\xEF\xA3\xBFx");
}

}  // namespace
}  // namespace vellumar
