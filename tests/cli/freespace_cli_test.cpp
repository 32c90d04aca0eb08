// `vellumar freespace` on FAT32 and NTFS volumes made by mkfs.fat, mtools, mkntfs and ntfscp
// over random bytes (the free clusters hold what was there before, like deleted data),
// against the unallocated blocks that The Sleuth Kit's blkls reports for the same volume.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli_run.h"

namespace vellumar::test {
namespace {

constexpr uint64_t kPartitionStart = 2048;

uint16_t U16(const std::string& b, std::size_t off) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[off]) | static_cast<uint8_t>(b[off + 1]) << 8);
}
uint32_t U32(const std::string& b, std::size_t off) {
  return U16(b, off) | static_cast<uint32_t>(U16(b, off + 2)) << 16;
}

// A disk image whose one MBR partition at kPartitionStart holds the file system image.
std::string PutInPartition(const std::string& fsImage, const char* type) {
  const std::string disk = fsImage + ".disk";
  const uint64_t sectors = std::filesystem::file_size(fsImage) / 512;
  EXPECT_EQ(RunTool({"sh", "-c", "head -c 1048576 /dev/zero > \"$1\" && cat \"$0\" >> \"$1\"", fsImage, disk}).status,
            0);
  EXPECT_EQ(RunTool({"sfdisk", "-q", disk}, "start=" + std::to_string(kPartitionStart) +
                                                ", size=" + std::to_string(sectors) + ", type=" + type + "\n")
                .status,
            0);
  return disk;
}

void RandomFile(const std::string& path, uint64_t mib) {
  ASSERT_EQ(
      RunTool({"dd", "if=/dev/urandom", "of=" + path, "bs=1M", "count=" + std::to_string(mib), "status=none"}).status,
      0);
}

// FAT32 of 512-byte clusters; one of three files deleted. Returns the deleted file's bytes.
std::string MakeFat32(const TempDir& dir, const std::string& fs) {
  RandomFile(fs, 40);
  EXPECT_EQ(RunTool({"mkfs.fat", "-F", "32", "-s", "1", "-n", "FREE", fs}).status, 0);
  const std::string a = dir.File("a.bin"), b = dir.File("b.bin");
  RandomFile(a, 1);
  RandomFile(b, 2);
  EXPECT_EQ(RunTool({"mcopy", "-i", fs, a, b, "::"}).status, 0);
  EXPECT_EQ(RunTool({"mcopy", "-i", fs, a, "::c.bin"}).status, 0);
  EXPECT_EQ(RunTool({"mdel", "-i", fs, "::b.bin"}).status, 0);
  // The table maps entries beyond the last data cluster; they are 0 and are no clusters.
  const std::string boot = ReadFile(fs).substr(0, 512);
  const uint64_t dataStart = U16(boot, 14) + uint64_t{static_cast<uint8_t>(boot[16])} * U32(boot, 36);
  EXPECT_GT(uint64_t{U32(boot, 36)} * 512 / 4 - 2, (U32(boot, 32) - dataStart) / static_cast<uint8_t>(boot[13]));
  return ReadFile(b);
}

// NTFS with two files copied in by ntfscp; the second is deleted through ntfs-3g where it
// can mount (root and FUSE). Returns the deleted file's bytes, or "".
std::string MakeNtfs(const TempDir& dir, const std::string& fs, const char* clusterBytes) {
  RandomFile(fs, 8);
  EXPECT_EQ(RunTool({"mkntfs", "-F", "-Q", "-q", "-c", clusterBytes, "-L", "FREE", fs}).status, 0);
  const std::string a = dir.File("a.bin"), b = dir.File("b.bin");
  RandomFile(a, 1);
  RandomFile(b, 1);
  EXPECT_EQ(RunTool({"ntfscp", "-q", fs, a, "a.bin"}).status, 0);
  EXPECT_EQ(RunTool({"ntfscp", "-q", fs, b, "b.bin"}).status, 0);
  const std::string mount = dir.File("ntfs-mnt");
  std::filesystem::create_directories(mount);
  if (geteuid() != 0 || !std::filesystem::exists("/dev/fuse") || !HaveTool("ntfs-3g") ||
      RunTool({"ntfs-3g", fs, mount}).status != 0)
    return {};
  std::filesystem::remove(mount + "/b.bin");
  EXPECT_EQ(RunTool({"fusermount", "-u", mount}).status, 0);
  return ReadFile(b);
}

// Moves the second half of the $Bitmap file's data (one run of 512-byte clusters) to free
// clusters before it, so that its run list has two runs, the second at a negative
// offset; those clusters are marked in use. Returns false when the layout is not the one
// mkntfs makes.
bool SplitBitmap(const std::string& fs) {
  std::string bytes = ReadFile(fs);
  const uint64_t cluster = 512;
  uint64_t mftLcn = 0;
  std::memcpy(&mftLcn, bytes.data() + 48, 8);
  const std::size_t record = mftLcn * cluster + 6 * 1024;
  std::size_t attribute = record + U16(bytes, record + 20);
  while (U32(bytes, attribute) != 0x80) attribute += U32(bytes, attribute + 4);
  const std::size_t runs = attribute + U16(bytes, attribute + 32);
  const uint64_t length = static_cast<uint8_t>(bytes[runs + 1]), half = length / 2, moved = length - half;
  if (U32(bytes, attribute + 4) - U16(bytes, attribute + 32) < 8 || static_cast<uint8_t>(bytes[runs]) != 0x21 ||
      half == 0 || bytes[runs + 4] != 0)
    return false;
  const uint64_t lcn = U16(bytes, runs + 2);
  auto bitmapBit = [&](uint64_t c) -> char& { return bytes[lcn * cluster + c / 8]; };
  uint64_t target = 0;
  for (uint64_t c = lcn - 120; c + moved <= lcn && target == 0; ++c) {
    bool free = true;
    for (uint64_t i = 0; i < moved; ++i) free = free && !(bitmapBit(c + i) & (1 << ((c + i) % 8)));
    if (free) target = c;
  }
  if (target == 0) return false;
  for (uint64_t i = 0; i < moved; ++i) bitmapBit(target + i) |= static_cast<char>(1 << ((target + i) % 8));
  bytes.replace(target * cluster, moved * cluster, bytes.substr((lcn + half) * cluster, moved * cluster));
  // 21 HALF LCN  11 MOVED DELTA  00
  const char runList[8] = {0x21,
                           static_cast<char>(half),
                           static_cast<char>(lcn & 0xFF),
                           static_cast<char>(lcn >> 8),
                           0x11,
                           static_cast<char>(moved),
                           static_cast<char>(static_cast<int8_t>(target - lcn))};
  bytes.replace(runs, 8, runList, 8);
  WriteAt(fs, 0, bytes);
  return true;
}

// The unallocated blocks blkls lists (-l), and their bytes (no -l), for the partition.
std::vector<uint64_t> BlklsAddresses(const std::string& disk) {
  const ToolResult r = RunTool({"blkls", "-l", "-o", std::to_string(kPartitionStart), disk});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<uint64_t> addresses;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 2 && line.substr(line.size() - 2) == "|f") addresses.push_back(std::stoull(line));
  return addresses;
}

TEST(FreeSpaceCli, PackedAndInPlaceOutputsAgreeWithBlkls) {
  if (!HaveTool("blkls") || !HaveTool("mkfs.fat") || !HaveTool("mcopy") || !HaveTool("mkntfs"))
    GTEST_SKIP() << "needs sleuthkit, dosfstools, mtools and ntfs-3g";
  TempDir dir;
  const std::string fat32 = dir.File("fat32.img"), ntfs = dir.File("ntfs.img"), splitNtfs = dir.File("ntfs-split.img");
  const std::string fat32Deleted = MakeFat32(dir, fat32);
  const std::string ntfsDeleted = MakeNtfs(dir, ntfs, "4096");
  MakeNtfs(dir, splitNtfs, "512");
  ASSERT_TRUE(SplitBitmap(splitNtfs));
  struct Case {
    const char* what;
    std::string disk;
    const char* fs;
    uint64_t blockBytes;  // of blkls's addresses: sectors for FAT, clusters for NTFS
    std::string deleted;  // a deleted file's bytes, which the free space holds ("": none)
  } cases[] = {
      {"FAT32", PutInPartition(fat32, "c"), "FAT32", 512, fat32Deleted},
      {"NTFS", PutInPartition(ntfs, "7"), "NTFS", 4096, ntfsDeleted},
      {"NTFS, bitmap in two runs", PutInPartition(splitNtfs, "7"), "NTFS", 512, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string blkls = c.disk + ".blkls";
    ASSERT_EQ(
        RunTool({"sh", "-c", "blkls -o \"$1\" \"$0\" > \"$2\"", c.disk, std::to_string(kPartitionStart), blkls}).status,
        0);
    ASSERT_GT(std::filesystem::file_size(blkls), 0u);

    const std::string packed = c.disk + ".packed";
    const ToolResult r = RunVellumar({"-i", c.disk, "freespace", "-o", packed, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto json = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_EQ(json["fs"], c.fs);
    EXPECT_EQ(json["bytes"], std::filesystem::file_size(blkls));
    EXPECT_EQ(json["unreadableBytes"], 0);
    const std::string freeBytes = ReadFile(blkls);
    EXPECT_TRUE(ReadFile(packed) == freeBytes);
    if (!c.deleted.empty()) {
      EXPECT_NE(freeBytes.find(c.deleted), std::string::npos) << "the deleted file's clusters are free space";
    }

    // In place: each free block at its byte of the partition, nothing anywhere else.
    const std::string inPlace = c.disk + ".inplace";
    ASSERT_EQ(RunVellumar({"-i", c.disk, "freespace", "-o", inPlace, "--layout", "inplace"}).status, 0);
    const std::vector<uint64_t> free = BlklsAddresses(c.disk);
    ASSERT_FALSE(free.empty());
    const std::string volume = ReadFile(c.disk).substr(kPartitionStart * 512);
    std::string expected((free.back() + 1) * c.blockBytes, '\0');
    for (uint64_t a : free) expected.replace(a * c.blockBytes, c.blockBytes, volume, a * c.blockBytes, c.blockBytes);
    EXPECT_TRUE(ReadFile(inPlace) == expected);

    // A second extraction gives the same; an existing output is never overwritten.
    const std::string again = c.disk + ".again";
    ASSERT_EQ(RunVellumar({"-i", c.disk, "freespace", "-o", again}).status, 0);
    EXPECT_TRUE(ReadFile(again) == freeBytes);
    const ToolResult exists = RunVellumar({"-i", c.disk, "freespace", "-o", again, "--layout", "inplace"});
    EXPECT_EQ(exists.status, 1);
    EXPECT_NE(exists.err.find("exists"), std::string::npos) << exists.err;
    EXPECT_TRUE(ReadFile(again) == freeBytes);
  }
}

TEST(FreeSpaceCli, OtherVolumesAreRefusedWithoutAnOutput) {
  TempDir dir;
  const std::string fs = dir.File("blank.img");
  MakeSparseFile(fs, 4 << 20);
  const std::string disk = PutInPartition(fs, "c");
  const std::string out = dir.File("free.img");
  const ToolResult r = RunVellumar({"-i", disk, "freespace", "-o", out});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("not a FAT32 or NTFS volume"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(RunVellumar({"-i", disk, "freespace", "-o", out, "--layout", "sideways"}).status, 2);
}

}  // namespace
}  // namespace vellumar::test
