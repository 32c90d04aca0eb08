// The lost-partition search against TestDisk's analysis of the same damaged disks: on copies
// of the search fixture whose partition table was zeroed (and, further, a FAT32's primary boot
// sector and the XFS primary superblock), every NTFS, FAT and XFS volume TestDisk finds is found
// by `vellumar search --sectors` at the same start, as the same file system.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cli/cli_run.h"
#include "tools/search_fixture.h"

namespace vellumar::test {
namespace {

using Found = std::set<std::pair<uint64_t, std::string>>;  // start sector, file system

// The volumes of TestDisk's log: a line "name C H S C H S size [label]" followed by one whose
// first word names the file system; the start from its CHS on 255 heads × 63 sectors.
Found TestDiskFound(const std::string& log) {
  static const std::regex kGeometry(R"(^\s+\S.*?\s+(\d+)\s+(\d+)\s+(\d+)\s+\d+\s+\d+\s+\d+\s+\d+(\s+\[.*\])?$)");
  Found found;
  std::istringstream in(log);
  std::string line, next;
  std::getline(in, line);
  while (std::getline(in, next)) {
    std::smatch m;
    if (std::regex_match(line, m, kGeometry)) {
      const uint64_t start = (std::stoull(m[1]) * 255 + std::stoull(m[2])) * 63 + std::stoull(m[3]) - 1;
      std::istringstream words(next);
      std::string fs;
      words >> fs;
      if (fs == "NTFS" || fs == "FAT32" || fs == "FAT16") found.insert({start, fs});
      if (fs == "XFS") found.insert({start, "SGI XFS"});
    }
    line = next;
  }
  return found;
}

Found VellumarFound(const std::string& image) {
  const ToolResult r = RunVellumar({"-i", image, "search", "--sectors", "--json", "--quiet"});
  EXPECT_EQ(r.status, 0) << r.err;
  Found found;
  const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
  if (doc.is_discarded()) return found;
  for (const auto& f : doc["found"]) found.insert({f["startSector"].get<uint64_t>(), f["fs"].get<std::string>()});
  return found;
}

TEST(SearchAgainstTestDisk, FindsAtLeastWhatTestDiskFinds) {
  if (!HaveTool("testdisk")) GTEST_SKIP() << "testdisk is not installed";
  const struct {
    const char* what;
    std::initializer_list<uint64_t> zeroed;
  } cases[] = {
      {"table zeroed", {}},
      {"and FATTWO's primary boot sector", {112518}},
      {"and the XFS primary superblock", {112518, 192843}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string image = UnpackDamaged(dir, "search/search-mbr.img.xz", c.zeroed, PartitionTableSectors());
    const ToolResult td = RunTool({"sh", "-c", "cd \"$0\" && testdisk /log /cmd \"$1\" partition_i386,analyze,search",
                                   dir.path().string(), image});
    ASSERT_EQ(td.status, 0) << td.err;
    const Found theirs = TestDiskFound(ReadFile(dir.File("testdisk.log")));
    ASSERT_FALSE(theirs.empty()) << "TestDisk's log named no volume";
    const Found ours = VellumarFound(image);
    for (const auto& volume : theirs)
      EXPECT_TRUE(ours.count(volume)) << "TestDisk finds " << volume.second << " at " << volume.first;
  }
}

}  // namespace
}  // namespace vellumar::test
