// Broken input is never reported as success (damage made with xfs_db -x on mkfs.xfs images):
// a root inode that cannot be read, a short-form header counting more entries than its fork
// holds, an extent beyond the volume. Each gives a message on stderr and exit 1; the lost-file
// scan still lists what it finds.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli/cli_run.h"
#include "xfs/xfs_test_image.h"

namespace vellumar::test {
namespace {

namespace fs = std::filesystem;

void XfsDb(const std::string& image, const std::vector<std::string>& commands) {
  std::vector<std::string> argv{"xfs_db", "-x"};
  for (const auto& c : commands) argv.insert(argv.end(), {"-c", c});
  argv.push_back(image);
  const ToolResult r = RunTool(argv);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.find("rror"), std::string::npos) << r.out;
  ASSERT_EQ(r.out.find("invalid"), std::string::npos) << r.out;
}

ToolResult Cli(const std::string& image, std::vector<std::string> args) {
  args.insert(args.begin(), {"-i", image});
  return RunVellumar(args);
}

// Inode numbers by path, from `ls -r --json`.
std::map<std::string, uint64_t> Numbers(const std::string& image) {
  std::map<std::string, uint64_t> numbers;
  const ToolResult r = Cli(image, {"ls", "-r", "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto doc = nlohmann::json::parse(r.out, nullptr, false);
  if (doc.is_discarded()) return numbers;
  for (const auto& e : doc["entries"]) numbers[e["path"].get<std::string>()] = e["number"].get<uint64_t>();
  return numbers;
}

std::size_t ListedEntries(const ToolResult& r) {
  const auto doc = nlohmann::json::parse(r.out, nullptr, false);
  return doc.is_discarded() || !doc.contains("entries") ? 0 : doc["entries"].size();
}

// A short-form root with one file and a block directory of 60 files (which the lost-file scan
// can find without the root).
std::vector<TreeItem> Tree() {
  std::vector<TreeItem> items{{"top.txt", 'f', "top"}, {"many", 'd', ""}};
  for (int i = 0; i < 60; ++i) items.push_back({"many/file-" + std::to_string(i), 'f', std::to_string(i)});
  return items;
}

TEST(XfsBrokenInput, AnUnreadableRootFailsEveryCommandAndTheScanStillFinds) {
  if (!HaveTool("mkfs.xfs") || !HaveTool("xfs_db")) GTEST_SKIP() << "xfsprogs missing";
  TempDir dir;
  const std::string pristine = MakeXfsImage(dir, "root", Tree(), {"-m", "crc=1"});
  const auto numbers = Numbers(pristine);
  ASSERT_TRUE(numbers.count("/top.txt") && numbers.count("/many"));
  const ToolResult sb = RunTool({"xfs_db", "-r", "-c", "sb 0", "-c", "p rootino", pristine});
  const std::string root = sb.out.substr(sb.out.find('=') + 2, sb.out.find('\n') - sb.out.find('=') - 2);
  const struct {
    const char* what;
    std::vector<std::string> damage;
    std::string message;
  } cases[] = {
      {"inode 0", {"sb 0", "write -d rootino 0"}, "根目录 inode 0 不在卷内！"},
      {"beyond the volume", {"sb 0", "write -d rootino 1099511627776"}, "根目录 inode 1099511627776 不在卷内！"},
      {"a file",
       {"sb 0", "write -d rootino " + std::to_string(numbers.at("/top.txt"))},
       "根目录 inode " + std::to_string(numbers.at("/top.txt")) + " 不是文件夹！"},
      {"short-form count beyond the fork",
       {"inode " + root, "write u3.sfdir3.hdr.count 200"},
       "短格式目录 inode " + root + " 的项数超出其数据区！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string image = dir.File("damaged.img");
    fs::copy_file(pristine, image, fs::copy_options::overwrite_existing);
    XfsDb(image, c.damage);

    const ToolResult ls = Cli(image, {"ls", "-r", "--json"});
    EXPECT_EQ(ls.status, 1);
    EXPECT_NE(ls.err.find(c.message), std::string::npos) << ls.err;
    EXPECT_NE(ls.err.find("cannot open the file system"), std::string::npos) << ls.err;
    EXPECT_EQ(ListedEntries(ls), 0u);

    const fs::path out = dir.path() / "out";
    fs::remove_all(out);
    const ToolResult recover = Cli(image, {"recover", "/", "-o", out.string()});
    EXPECT_EQ(recover.status, 1);
    EXPECT_EQ(recover.out.find("recovered"), std::string::npos) << recover.out;
    EXPECT_FALSE(fs::exists(out) && !fs::is_empty(out));

    const ToolResult stats = Cli(image, {"stats"});
    EXPECT_EQ(stats.status, 1);

    // The scan finds the block directory's files without the root.
    const ToolResult scan = Cli(image, {"ls", "-r", "--scan", "lost", "--json"});
    EXPECT_EQ(scan.status, 0) << scan.err;
    EXPECT_GE(ListedEntries(scan), 60u) << scan.out.substr(0, 300);
  }
}

// A short-form folder below the root that counts more entries than its fork holds: reported,
// left out, the rest listed, and the command fails.
TEST(XfsBrokenInput, AShortFormFolderBeyondItsForkIsReportedAndTheListingFails) {
  if (!HaveTool("mkfs.xfs") || !HaveTool("xfs_db")) GTEST_SKIP() << "xfsprogs missing";
  TempDir dir;
  const std::string image =
      MakeXfsImage(dir, "sf", {{"keep.txt", 'f', "k"}, {"small", 'd', ""}, {"small/a", 'f', "a"}}, {"-m", "crc=1"});
  const std::string small = std::to_string(Numbers(image).at("/small"));
  XfsDb(image, {"inode " + small, "write u3.sfdir3.hdr.count 250"});
  const ToolResult ls = Cli(image, {"ls", "-r", "--json"});
  EXPECT_EQ(ls.status, 1);
  EXPECT_NE(ls.err.find("短格式目录 inode " + small + " 的项数超出其数据区！"), std::string::npos) << ls.err;
  EXPECT_NE(ls.out.find("\"/keep.txt\""), std::string::npos) << ls.out;
  const ToolResult recover = Cli(image, {"recover", "/", "-o", dir.File("out")});
  EXPECT_EQ(recover.status, 1);
  EXPECT_TRUE(fs::exists(dir.path() / "out" / "keep.txt"));
}

// The last group is shorter than the others (mkfs.xfs -d size= below the image's size), and the
// volume is opened as a region over the whole image: an extent inside a group's range but past
// the file system's last block is unreadable, not the image's bytes there; so is one in a
// group the volume does not have.
TEST(XfsBrokenInput, AnExtentBeyondTheVolumeMakesTheFileDamaged) {
  if (!HaveTool("mkfs.xfs") || !HaveTool("xfs_db")) GTEST_SKIP() << "xfsprogs missing";
  TempDir dir;
  const std::string image = MakeXfsImage(dir, "ext", {{"f.bin", 'f', std::string(8192, 'f')}, {"ok.txt", 'f', "ok"}},
                                         {"-m", "crc=1", "-d", "agsize=8192b,size=29576b"}, 128ull << 20);
  const ToolResult geometry = RunTool({"xfs_db", "-r", "-c", "sb 0", "-c", "p dblocks agblocks agcount", image});
  ASSERT_NE(geometry.out.find("dblocks = 29576\nagblocks = 8192\nagcount = 4"), std::string::npos) << geometry.out;
  const std::string file = std::to_string(Numbers(image).at("/f.bin"));
  // agblklog 13: group 3 block 6000 lies past the runt group's 5000 blocks; group 9 is none.
  for (const uint64_t start : {(uint64_t{3} << 13) | 6000, uint64_t{9} << 13}) {
    SCOPED_TRACE(start);
    XfsDb(image, {"inode " + file, "write u3.bmx[0].startblock " + std::to_string(start)});
    const fs::path out = dir.path() / ("out" + std::to_string(start));
    const ToolResult r =
        Cli(image, {"--region", "0:262144:xfs", "--vol", "0:1", "recover", "/", "-o", out.string(), "--json"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const auto doc = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r.out;
    ASSERT_EQ(doc["damaged"].size(), 1u) << r.out;
    EXPECT_EQ(doc["damaged"][0]["unreadableBytes"], 8192u);
    EXPECT_EQ(ReadFile((out / "ok.txt").string()), "ok");
  }
}

}  // namespace
}  // namespace vellumar::test
