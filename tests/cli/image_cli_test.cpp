// `vellumar image`: healthy copies of whole disks, partitions and LVM2 volumes compared with
// dd of the same bytes, copies onto a disk and the targets refused, unreadable sectors in
// the plain and JSON output, and a copy stopped by a signal.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/cli_run.h"
#include "cli/loop_device.h"

namespace vellumar::test {
namespace {

// SHA-256 of count bytes at skip bytes of a file or device, as dd reads them.
std::string DdSha256(const std::string& path, uint64_t skip, uint64_t count) {
  // The path, skip and count reach the shell as $0, $1 and $2, so no character in a path is parsed
  // as shell code. skip_bytes and count_bytes make dd take both numbers as bytes; without them
  // they would count 1 MiB blocks, and 5003 * 512 = 2561536 is no multiple of that.
  const ToolResult r =
      RunTool({"sh", "-c",
               "dd if=\"$0\" bs=1M iflag=skip_bytes,count_bytes skip=\"$1\" count=\"$2\" status=none | "
               "sha256sum",
               path, std::to_string(skip), std::to_string(count)});
  EXPECT_EQ(r.status, 0) << r.err;
  // sha256sum prints 64 hex digits and then a name; only the digest is kept, to compare with
  // Sha256() and the manifest.
  return r.out.substr(0, 64);
}

// A disk image of random bytes with an MBR of two partitions whose lengths are no whole MiB.
std::string MakeDisk(const TempDir& dir, const std::string& name = "disk.img") {
  const std::string image = dir.File(name);
  // 7 MiB are 14336 sectors. The partitions take sectors 2048 to 7050 and 8192 to 12286, so they
  // neither overlap nor reach the end.
  EXPECT_EQ(RunTool({"dd", "if=/dev/urandom", "of=" + image, "bs=1M", "count=7", "status=none"}).status, 0);
  EXPECT_EQ(RunTool({"sfdisk", "-q", image}, "start=2048, size=5003, type=83\nstart=8192, size=4095, type=83\n").status,
            0);
  return image;
}

// Must match the count=7 of 1 MiB blocks that MakeDisk writes: 7340032 bytes, or 14336 sectors.
constexpr uint64_t kDiskBytes = 7 << 20;

TEST(ImageCli, CopiesOfALoopDeviceEqualDdOfTheSameBytes) {
  TempDir dir;
  const std::string image = MakeDisk(dir);
  LoopDevice loop(image);
  if (loop.path().empty()) GTEST_SKIP() << "no loop device";
  struct Case {
    std::string source;
    std::vector<std::string> extra;
    // Where dd reads the same bytes on the whole disk. For "0:1" with --start 5 that is sector
    // 8192 + 5, byte 4196864.
    uint64_t skip, count;  // bytes of the disk
    // Differs from skip because the map counts from the start of the source, not of the disk:
    // --start 5 gives 5 * 512 = 2560 whichever partition is copied.
    uint64_t first;        // byte of the source where the copy begins
  } cases[] = {
      {"0", {}, 0, kDiskBytes, 0},
      {"0:0", {}, 2048 * 512, 5003 * 512, 0},
      {"0:1", {"--start", "5", "--count", "3000"}, (8192 + 5) * 512, 3000 * 512, 5 * 512},
      {"0:1", {"--start", "4000"}, (8192 + 4000) * 512, 95 * 512, 4000 * 512},  // shortened to the partition's end
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string out = dir.File("copy" + std::to_string(n++) + ".img");
    std::vector<std::string> args{"-i", loop.path(), "image", c.source, "-o", out, "--json"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ToolResult r = RunVellumar(args);
    ASSERT_EQ(r.status, 0) << c.source << ": " << r.err;
    // With exceptions off, output that is no JSON gives a discarded value instead of a parse error
    // thrown here.
    const auto json = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_EQ(json["sectors"], c.count / 512) << c.source;
    EXPECT_EQ(json["unreadable"], nlohmann::json::array());
    EXPECT_EQ(json["mapfile"], out + ".map");
    // The image holds the copied range alone, from its byte 0, even when --start is given; only
    // the map keeps the source's positions.
    EXPECT_EQ(std::filesystem::file_size(out), c.count);
    EXPECT_EQ(Sha256(out), DdSha256(loop.path(), c.skip, c.count)) << c.source;
    // ddrescue agrees that nothing of the copied range is left to do.
    if (HaveTool("ddrescuelog")) {
      // -i and -s limit the question to the copied range, since the map may say more about the
      // rest of the source. --done-status exits with 0 only when all of that range is finished.
      const ToolResult done = RunTool(
          {"ddrescuelog", "-i", std::to_string(c.first), "-s", std::to_string(c.count), "--done-status", out + ".map"});
      EXPECT_EQ(done.status, 0) << c.source << done.err;
    }
  }
  // The same image again: it exists and has its map, so nothing is left to copy.
  const ToolResult again = RunVellumar({"-i", loop.path(), "image", "0", "-o", dir.File("copy0.img"), "--json"});
  EXPECT_EQ(again.status, 0) << again.err;
  // "sectors" counts what this run copied, not the size of the image. copy0.img comes from the
  // first case, the whole disk, so its map leaves 0 to do.
  EXPECT_EQ(nlohmann::json::parse(again.out, nullptr, false)["sectors"], 0);
  EXPECT_EQ(Sha256(dir.File("copy0.img")), DdSha256(loop.path(), 0, kDiskBytes));
}

TEST(ImageCli, LogicalVolumesAreCopiedAsTheirAssembledBytes) {
  TempDir dir;
  std::vector<std::string> args;
  // Every image goes in with its own -i, because the volumes are put together from the whole set.
  // The manifest's hashes stand in for dd here.
  for (const std::string& image : LvmFixtureImages(dir)) {
    args.push_back("-i");
    args.push_back(image);
  }
  const nlohmann::json manifest = LvmFixtureManifest();
  for (const char* volume : {"lin", "str", "far"}) {
    const std::string out = dir.File(std::string(volume) + ".img");
    std::vector<std::string> command = args;
    command.insert(command.end(), {"image", volume, "-o", out});
    const ToolResult r = RunVellumar(command);
    EXPECT_EQ(r.status, 0) << volume << ": " << r.err;
    // The message of a finished copy; AStoppedCopyKeepsItsMapAndSaysNotDone requires that it is
    // absent.
    EXPECT_NE(r.out.find("镜像完毕"), std::string::npos);
    EXPECT_EQ(Sha256(out), manifest["sha256"][volume]) << volume;
  }
}

TEST(ImageCli, APartitionPastTheEndOfItsDiskIsNotCalledWhole) {
  // A partition that reaches 2048 sectors past the end of its disk: the image holds what the
  // disk has, and the run says what is missing.
  TempDir dir;
  const std::string image = dir.File("short.img");
  // The file starts at 8 MiB (16384 sectors) so that sfdisk accepts a partition ending at sector
  // 10240. Cutting it to 4 MiB (8192 sectors) afterwards leaves 8192 - 2048 = 6144 sectors of the
  // partition present and 2048 missing.
  MakeSparseFile(image, 8 << 20);
  ASSERT_EQ(RunTool({"sfdisk", "-q", image}, "start=2048, size=8192, type=83\n").status, 0);
  std::filesystem::resize_file(image, 4 << 20);
  const std::string out = dir.File("p.img");
  const ToolResult r = RunVellumar({"-i", image, "image", "0:0", "-o", out});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("claims 2048 sectors past the end of its device"), std::string::npos) << r.err;
  EXPECT_EQ(std::filesystem::file_size(out), 6144u * 512);

  // A new output name is needed: p.img already has its map, and a run onto it would count only
  // what was left to copy, not 6144.
  const ToolResult json = RunVellumar({"-i", image, "image", "0:0", "-o", dir.File("q.img"), "--json"});
  EXPECT_EQ(json.status, 1);
  const auto parsed = nlohmann::json::parse(json.out, nullptr, false);
  EXPECT_EQ(parsed["sectors"], 6144);
}

TEST(ImageCli, OntoADiskOnlyWhenConfirmedAndSafe) {
  TempDir dir;
  const std::string image = MakeDisk(dir);
  const std::string targetFile = dir.File("target.img");
  MakeSparseFile(targetFile, 16 << 20);
  const std::string smallFile = dir.File("small.img");
  // 1 MiB is less than the 5003 sectors (2561536 bytes) of partition 0:0, while the 16 MiB target
  // has room for them.
  MakeSparseFile(smallFile, 1 << 20);
  // overSource is a second device over the same file as source, so its path differs although its
  // bytes are the source's own.
  LoopDevice source(image), target(targetFile), small(smallFile), overSource(image);
  if (source.path().empty() || target.path().empty() || small.path().empty() || overSource.path().empty())
    GTEST_SKIP() << "no loop devices";

  struct Refusal {
    const char* what;
    std::vector<std::string> args;
    // 2 is for arguments that contradict or lack a target; 1 is for a well-formed request that is
    // refused.
    int status;
  } refusals[] = {
      {"no --confirm", {"-i", source.path(), "image", "0:0", "--to-disk", target.path()}, 1},
      {"onto the source", {"-i", source.path(), "image", "0:0", "--to-disk", source.path(), "--confirm"}, 1},
      {"onto a loop device over the source's file",
       {"-i", image, "image", "0:0", "--to-disk", overSource.path(), "--confirm"},
       1},
      {"too small", {"-i", source.path(), "image", "0:0", "--to-disk", small.path(), "--confirm"}, 1},
      {"not a block device", {"-i", source.path(), "image", "0:0", "--to-disk", targetFile, "--confirm"}, 1},
      {"a file and a disk",
       {"-i", source.path(), "image", "0:0", "-o", dir.File("x.img"), "--to-disk", target.path()},
       2},
      {"neither", {"-i", source.path(), "image", "0:0"}, 2},
  };
  // Taken before the loop, so that each refusal is checked to have left the target as it was.
  const std::string untouched = Sha256(targetFile);
  for (const Refusal& c : refusals) {
    const ToolResult r = RunVellumar(c.args);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    EXPECT_FALSE(r.err.empty()) << c.what;
    EXPECT_EQ(Sha256(targetFile), untouched) << c.what;
    EXPECT_EQ(Sha256(image), DdSha256(overSource.path(), 0, kDiskBytes)) << c.what;
  }
  // The case with both -o and --to-disk named this file; a usage error must come before any output
  // is created.
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.img")));

  const ToolResult r =
      RunVellumar({"-i", source.path(), "image", "0:0", "--to-disk", target.path(), "--confirm", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A copy onto a disk reports no map: the field is null rather than a path.
  EXPECT_EQ(nlohmann::json::parse(r.out, nullptr, false)["mapfile"], nullptr);
  // The partition's first sector lands on byte 0 of the target, not at the offset 2048 * 512 that
  // it has on the source disk.
  EXPECT_EQ(DdSha256(target.path(), 0, 5003 * 512), DdSha256(image, 2048 * 512, 5003 * 512));

  // A disk with a mounted file system is refused.
  const std::string mnt = dir.File("mnt");
  std::filesystem::create_directory(mnt);
  // mkfs.xfs from newer xfsprogs refuses file systems below 300 MB unless these three variables
  // are set, and the target has only 16 MiB.
  ASSERT_EQ(RunTool({"env", "TEST_DIR=1", "TEST_DEV=1", "QA_CHECK_FS=1", "mkfs.xfs", "-f", "-q", target.path()}).status,
            0);
  if (::mount(target.path().c_str(), mnt.c_str(), "xfs", MS_RDONLY, nullptr) != 0) GTEST_SKIP() << "cannot mount XFS";
  // Only the run happens while the file system is mounted; the checks wait until after umount, so
  // that the device and directory can be released.
  const ToolResult mounted =
      RunVellumar({"-i", source.path(), "image", "0:0", "--to-disk", target.path(), "--confirm"});
  ::umount(mnt.c_str());
  EXPECT_EQ(mounted.status, 1);
  EXPECT_NE(mounted.err.find("mounted"), std::string::npos) << mounted.err;
}

TEST(ImageCli, AStoppedCopyKeepsItsMapAndSaysNotDone) {
  TempDir dir;
  const std::string image = dir.File("large.img");
  // The file is sparse, so it takes almost no space, yet 64 GiB is far more than half a second of
  // copying should cover.
  MakeSparseFile(image, 64ull << 30);
  const std::string out = dir.File("copy.img");
  // The shell starts the copy in the background to learn its pid, and echoes the status from wait,
  // because its own exit status would be that of echo.
  const ToolResult r = RunTool({"sh", "-c",
                                "\"$0\" -i \"$1\" image 0 -o \"$2\" & pid=$!; sleep 0.5; kill -TERM $pid; "
                                "wait $pid; echo \"status=$?\"",
                                VELLUMAR_CLI, image, out});
  // A process killed by SIGTERM would show as 128 + 15 = 143; 130 means that the program handled
  // the signal and chose its own exit status.
  EXPECT_NE(r.out.find("status=130"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(r.out.find("镜像完毕"), std::string::npos);
  EXPECT_NE(r.out.find("sectors copied"), std::string::npos) << r.out;
  const std::string map = ReadFile(out + ".map");
  // In a ddrescue mapfile "?" marks a block not yet tried, so the map still knows what a later run
  // has to copy.
  EXPECT_NE(map.find("  ?\n"), std::string::npos) << map;
  // The image must not have been extended to the source's full size before the data was copied.
  EXPECT_LT(std::filesystem::file_size(out), 64ull << 30);
}

}  // namespace
}  // namespace vellumar::test
