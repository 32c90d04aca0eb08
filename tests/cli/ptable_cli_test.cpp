// `vellumar ptable` on copies of the search fixture (an MBR disk made by sfdisk with NTFS,
// FAT32, XFS and ext4 volumes): backup, zero and restore give back the original bytes; a
// backup goes only onto the disk it was made from; nothing is written without --confirm or to
// a disk with a mounted file system; a rebuild from found volumes writes a table that sfdisk
// reads back.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli_run.h"
#include "cli/loop_device.h"
#include "tools/search_fixture.h"

namespace vellumar::test {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kLogicalStart = 32130;  // the extended partition: the first EBR

TEST(PtableCli, BackupZeroRestoreGivesBackTheOriginalBytesOnlyOnItsOwnDisk) {
  TempDir dir;
  const std::string image = UnpackDamaged(dir, "search/search-mbr.img.xz", {});
  const std::string original = Sha256(image);
  const std::string backup = dir.File("table.img");
  const ToolResult made = RunVellumar({"-i", image, "ptable", "backup", "-o", backup});
  ASSERT_EQ(made.status, 0) << made.err;
  // The MBR and the first volume's boot sector at 63 come first.
  const std::string content = ReadFile(backup);
  EXPECT_EQ(content.substr(content.size() - content.size() % 512, 8), "0^32256^");
  EXPECT_NE(RunVellumar({"-i", image, "ptable", "backup", "-o", backup}).status, 0) << "a backup is never overwritten";

  // The table and the first EBR zeroed: no partition is listed any more.
  const std::string damaged = UnpackDamaged(dir, "search/search-mbr.img.xz", {0, kLogicalStart});
  const ToolResult before = RunVellumar({"-i", damaged, "disks", "--json"});
  EXPECT_TRUE(nlohmann::json::parse(before.out)["disks"][0]["partitions"].empty()) << before.out;
  // The copy has the same name, so the backup belongs to it.
  const ToolResult asked = RunVellumar({"-i", damaged, "ptable", "restore", backup});
  EXPECT_EQ(asked.status, 1);
  EXPECT_NE(asked.err.find("--confirm"), std::string::npos) << asked.err;
  EXPECT_NE(Sha256(damaged), original) << "nothing written without --confirm";
  const ToolResult restored = RunVellumar({"-i", damaged, "ptable", "restore", backup, "--confirm"});
  ASSERT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(Sha256(damaged), original);

  // Another disk: refused, untouched.
  TempDir other;
  const std::string stranger = other.File("other.img");
  fs::copy_file(image, stranger);
  UnpackDamaged(other, "search/search-mbr.img.xz", {0});
  const std::string strangerBefore = Sha256(stranger);
  const ToolResult refused = RunVellumar({"-i", stranger, "ptable", "restore", backup, "--confirm"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("another disk"), std::string::npos) << refused.err;
  EXPECT_EQ(Sha256(stranger), strangerBefore);
}

TEST(PtableCli, RebuildFromFoundVolumesWritesATableSfdiskReadsBack) {
  TempDir dir;
  const std::string image = UnpackDamaged(dir, "search/search-mbr.img.xz", {}, PartitionTableSectors());
  const ToolResult listed = RunVellumar({"--quiet", "-i", image, "ptable", "rebuild"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  for (const char* label : {"SEARCHNTFS", "FATONE", "FATTWO"}) EXPECT_NE(listed.out.find(label), std::string::npos);

  const std::string zeroed = Sha256(image);
  const ToolResult five = RunVellumar({"--quiet", "-i", image, "ptable", "rebuild", "--use", "0,1,2,0,1", "--confirm"});
  EXPECT_EQ(five.status, 1);
  EXPECT_EQ(Sha256(image), zeroed) << "more than four ticked: nothing written";

  const ToolResult written = RunVellumar({"--quiet", "-i", image, "ptable", "rebuild", "--use", "0,1,2", "--confirm"});
  ASSERT_EQ(written.status, 0) << written.err;
  const ToolResult dump = RunTool({"sfdisk", "--json", image});
  ASSERT_EQ(dump.status, 0) << dump.err;
  const auto partitions = nlohmann::json::parse(dump.out)["partitiontable"]["partitions"];
  ASSERT_EQ(partitions.size(), 3u) << dump.out;
  // The NTFS entry is its boot sector's count and one: the whole original partition.
  const struct {
    uint64_t start, size;
    const char* type;
  } expected[] = {{63, 32067, "7"}, {32193, 80256, "b"}, {112518, 80256, "b"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(partitions[i]["start"], expected[i].start) << i;
    EXPECT_EQ(partitions[i]["size"], expected[i].size) << i;
    EXPECT_EQ(partitions[i]["type"], expected[i].type) << i;
  }
  // And the disk lists them again by their file systems and labels.
  const auto disks = nlohmann::json::parse(RunVellumar({"-i", image, "disks", "--json"}).out);
  ASSERT_EQ(disks["disks"][0]["partitions"].size(), 3u);
  EXPECT_EQ(disks["disks"][0]["partitions"][1]["label"], "FATONE");
}

// A file system of the disk mounted (through a loop device over the image): no write at all.
TEST(PtableCli, NothingIsWrittenToADiskWithAMountedFileSystem) {
  TempDir dir;
  const std::string image = UnpackDamaged(dir, "search/search-mbr.img.xz", {});
  const std::string backup = dir.File("table.img");
  ASSERT_EQ(RunVellumar({"-i", image, "ptable", "backup", "-o", backup}).status, 0);
  // The loop device covers the XFS volume (sector 192843) of the image.
  const ToolResult attached = RunTool({"losetup", "-f", "--show", "-o", std::to_string(192843 * 512), "--sizelimit",
                                       std::to_string(80256 * 512), image});
  if (attached.status != 0) GTEST_SKIP() << "no loop devices here: " << attached.err;
  const std::string loop = attached.out.substr(0, attached.out.find('\n'));
  const std::string mountPoint = dir.File("mnt");
  fs::create_directory(mountPoint);
  const ToolResult mounted = RunTool({"mount", "-o", "ro", loop, mountPoint});
  if (mounted.status == 0) {
    const std::string before = Sha256(image);
    const ToolResult r = RunVellumar({"-i", image, "ptable", "restore", backup, "--confirm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("mounted on " + mountPoint), std::string::npos) << r.err;
    EXPECT_EQ(Sha256(image), before);
    RunTool({"umount", mountPoint});
  }
  RunTool({"losetup", "-d", loop});
  if (mounted.status != 0) GTEST_SKIP() << "the XFS volume could not be mounted: " << mounted.err;
}

}  // namespace
}  // namespace vellumar::test
