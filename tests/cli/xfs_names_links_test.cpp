// A volume filled by the kernel (mkfs.xfs v5, a loop mount, ln, unmount): names with control
// characters, invalid UTF-8 and backslashes, 255-byte names, and a file with two names with a
// relative link to the second. ls shows every name in a form its path arguments take back;
// recover writes every name, the second as a hard link of the first, and the link resolves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "cli/cli_run.h"
#include "xfs/xfs_test_image.h"

namespace vellumar::test {
namespace {

namespace fs = std::filesystem;

ToolResult Cli(const std::string& image, std::vector<std::string> args) {
  args.insert(args.begin(), {"-i", image});
  return RunVellumar(args);
}

std::vector<std::string> ListedPaths(const ToolResult& r) {
  std::vector<std::string> paths;
  const auto doc = nlohmann::json::parse(r.out, nullptr, false);
  if (doc.is_discarded()) return paths;
  for (const auto& e : doc["entries"]) paths.push_back(e["path"].get<std::string>());
  return paths;
}

struct StrangeName {
  std::string raw;
  std::string listed;  // as ls prints it below "/"
};

const std::vector<StrangeName>& StrangeNames() {
  static const std::vector<StrangeName> names = {
      {"tab\there", "tab\\x09here"},
      {"ctl\x01x", "ctl\\x01x"},
      {"bad\xff", "bad\\xFF"},
      {"back\\x2F", "back\\\\x2F"},  // a backslash that looks like an escape
      {std::string(255, 'N'), std::string(255, 'N')},
  };
  return names;
}

TEST(XfsNamesAndLinks, EveryNameListedTypedBackAndRecoveredWithItsHardLinks) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  const std::string image = MakeXfsImage(dir, "names", {}, {"-m", "crc=1"});
  {
    LoopMount mount(image, dir.File("mnt"));
    if (!mount.mounted()) GTEST_SKIP() << "cannot loop-mount (needs root and loop devices)";
    const fs::path root = dir.path() / "mnt";
    std::ofstream(root / "first.txt") << "one file, two names";
    fs::create_directory(root / "sub");
    fs::create_hard_link(root / "first.txt", root / "sub" / "second.txt");
    fs::create_symlink("sub/second.txt", root / "to-second");
    for (const StrangeName& n : StrangeNames()) std::ofstream(root / n.raw) << n.listed;
    ::sync();
  }

  const ToolResult ls = Cli(image, {"ls", "-r", "--json"});
  ASSERT_EQ(ls.status, 0) << ls.err;
  const std::vector<std::string> paths = ListedPaths(ls);
  std::vector<std::string> expected = {"/first.txt", "/sub", "/sub/second.txt", "/to-second"};
  for (const StrangeName& n : StrangeNames()) expected.push_back("/" + n.listed);
  for (const std::string& p : expected) {
    EXPECT_NE(std::find(paths.begin(), paths.end(), p), paths.end()) << p << " not listed in " << ls.out;
  }
  EXPECT_EQ(paths.size(), expected.size());
  // Each listed path, given back, names that entry.
  for (const std::string& p : paths) {
    const ToolResult one = Cli(image, {"ls", p, "--json"});
    EXPECT_EQ(one.status, 0) << p << ": " << one.err;
    if (p != "/sub") {
      EXPECT_EQ(ListedPaths(one), std::vector<std::string>{p}) << p;
    }
  }

  const fs::path out = dir.path() / "out";
  const ToolResult recover = Cli(image, {"recover", "/", "-o", out.string()});
  ASSERT_EQ(recover.status, 0) << recover.err << recover.out;
  struct stat first{};
  struct stat second{};
  ASSERT_EQ(::lstat((out / "first.txt").c_str(), &first), 0);
  ASSERT_EQ(::lstat((out / "sub" / "second.txt").c_str(), &second), 0);
  EXPECT_EQ(first.st_ino, second.st_ino) << "the second name is a hard link of the first copy";
  EXPECT_EQ(first.st_nlink, 2u);
  EXPECT_EQ(ReadFile((out / "to-second").string()), "one file, two names");  // the link resolves
  for (const StrangeName& n : StrangeNames()) EXPECT_EQ(ReadFile((out / n.raw).string()), n.listed) << n.listed;

  // A 255-byte name that meets a file of that name is renamed within 255 bytes.
  const ToolResult again = Cli(image, {"recover", "/" + std::string(255, 'N'), "-o", out.string()});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadFile((out / (std::string(254, 'N') + "0")).string()), std::string(255, 'N'));
}

}  // namespace
}  // namespace vellumar::test
