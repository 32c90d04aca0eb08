// `vellumar image` of a source with unreadable sectors, against GNU ddrescue on the same
// source: a file served by bad_sector_fuse (every read of a chosen sector fails with EIO), and
// a loop device over it, which is a block device with those bad sectors. Needs root, FUSE and
// ddrescue; skipped without them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_run.h"
#include "cli/loop_device.h"
#include "support/damaged_file.h"

namespace vellumar::test {
namespace {

constexpr uint64_t kSector = 512;
// 8 MiB and 5 sectors: the last block is short, and its last sector is bad.
constexpr uint64_t kSourceSectors = 16384 + 5;
const std::set<uint64_t> kBadSectors{1001, 4096, 4097, 4098, 4099, 4100, 4101, 4102, 4103, 6001, 6002, 6003, 16388};

// The sectors a mapfile gives as bad ('-'), as ddrescue's own reader of mapfiles lists them.
std::set<uint64_t> BadSectorsOfMap(const std::string& map) {
  const ToolResult r = RunTool({"ddrescuelog", "-b512", "--list-blocks=-", map});
  EXPECT_EQ(r.status, 0) << r.err;
  std::set<uint64_t> sectors;
  std::istringstream lines(r.out);
  for (uint64_t s; lines >> s;) sectors.insert(s);
  return sectors;
}

// The sectors of the "第N个坏扇区\tSECTOR" lines, checking that N counts from 1.
std::set<uint64_t> ListedSectors(const std::string& out) {
  std::set<uint64_t> sectors;
  std::istringstream lines(out);
  std::size_t ordinal = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::string prefix = "第" + std::to_string(ordinal + 1) + "个坏扇区\t";
    if (line.rfind(prefix, 0) != 0) continue;
    ++ordinal;
    sectors.insert(std::stoull(line.substr(prefix.size())));
  }
  return sectors;
}

std::vector<std::pair<uint64_t, uint64_t>> LoggedReads(const std::string& log) {
  std::vector<std::pair<uint64_t, uint64_t>> reads;
  std::istringstream lines(ReadFile(log));
  for (uint64_t offset, length; lines >> offset >> length;) reads.emplace_back(offset, length);
  std::filesystem::resize_file(log, 0);
  return reads;
}

TEST(ImageDamagedSource, TheMapListsWhatDdrescueFindsUnreadable) {
  if (geteuid() != 0 || !std::filesystem::exists("/dev/fuse")) GTEST_SKIP() << "needs root and /dev/fuse";
  if (!HaveTool("ddrescue") || !HaveTool("ddrescuelog")) GTEST_SKIP() << "ddrescue (gddrescue) is not installed";
  TempDir dir;
  const std::string backing = dir.File("backing.img");
  ASSERT_EQ(RunTool({"dd", "if=/dev/urandom", "of=" + backing, "bs=512", "count=" + std::to_string(kSourceSectors),
                     "status=none"})
                .status,
            0);
  const std::string log = dir.File("reads.log");
  const DamagedFile damaged(dir, backing, kBadSectors, {}, log);
  if (!damaged.mounted()) GTEST_SKIP() << "bad_sector_fuse is not built or cannot mount";
  // What the image must hold: the source's bytes, and spaces in every unreadable sector.
  std::string expected = ReadFile(backing);
  for (uint64_t s : kBadSectors) expected.replace(s * kSector, kSector, kSector, ' ');

  const LoopDevice loop(damaged.path(), true);
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> ddrescue;  // direct reads on the block device, as vellumar re-reads sectors
  };
  std::vector<Case> cases{{"file", damaged.path(), {"ddrescue", "-q"}}};
  if (!loop.path().empty()) cases.push_back({"loop device", loop.path(), {"ddrescue", "-q", "-d"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string image = dir.File(std::string("vellumar-") + c.what + ".img");
    const ToolResult r = RunVellumar({"-i", c.source, "image", "0", "-o", image});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("镜像完毕"), std::string::npos);  // it ran to the end
    EXPECT_NE(r.err.find(std::to_string(kBadSectors.size()) + " sectors could not be read"), std::string::npos)
        << r.err;
    EXPECT_EQ(ListedSectors(r.out), kBadSectors) << r.out.substr(0, 400);
    EXPECT_TRUE(ReadFile(image) == expected);

    const std::string rescued = dir.File(std::string("ddrescue-") + c.what + ".img");
    std::vector<std::string> ddrescue = c.ddrescue;
    ddrescue.insert(ddrescue.end(), {c.source, rescued, rescued + ".map"});
    ASSERT_EQ(RunTool(ddrescue).status, 0);
    EXPECT_EQ(BadSectorsOfMap(image + ".map"), kBadSectors);
    EXPECT_EQ(BadSectorsOfMap(rescued + ".map"), kBadSectors);
  }

  // A second run over the file's map reads again only the bad sectors, beside what the disk
  // scan of every run reads.
  const std::string image = dir.File("vellumar-file.img");
  LoggedReads(log);
  ASSERT_EQ(RunVellumar({"-i", damaged.path(), "disks"}).status, 0);
  const auto scanReads = LoggedReads(log);
  const ToolResult again = RunVellumar({"-i", damaged.path(), "image", "0", "-o", image});
  EXPECT_EQ(again.status, 1) << again.err;
  EXPECT_EQ(ListedSectors(again.out), kBadSectors);
  std::set<uint64_t> retried;
  for (const auto& [offset, length] : LoggedReads(log)) {
    if (std::find(scanReads.begin(), scanReads.end(), std::pair{offset, length}) != scanReads.end()) continue;
    for (uint64_t s = offset / kSector; s * kSector < offset + length; ++s) retried.insert(s);
  }
  EXPECT_EQ(retried, kBadSectors);
  EXPECT_TRUE(ReadFile(image) == expected);
  EXPECT_EQ(BadSectorsOfMap(image + ".map"), kBadSectors);
}

}  // namespace
}  // namespace vellumar::test
