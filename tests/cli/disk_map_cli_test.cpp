// `vellumar disks` on a terminal (stdout the slave side of a pseudo-terminal): the one-line
// map under each disk's heading, as wide as the terminal; piped or with --json, no map.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_run.h"
#include "support/temp_dir.h"

namespace vellumar::test {
namespace {

// What vellumar printed to stdout on a terminal of the given width, with the variables set ("NAME=" with
// nothing after it unsets one); the terminal's carriage returns are taken out.
std::string RunOnTerminal(const std::vector<std::string>& args, int columns,
                          const std::vector<std::pair<std::string, std::string>>& environment) {
  winsize size{};
  size.ws_row = 50;
  size.ws_col = static_cast<unsigned short>(columns);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return "no pty";
  if (pid == 0) {
    // The terminal is stdout's; warnings go elsewhere.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::unsetenv("COLUMNS");
    for (const auto& [name, value] : environment) {
      if (value.empty())
        ::unsetenv(name.c_str());
      else
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> argv{const_cast<char*>(VELLUMAR_CLI)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(VELLUMAR_CLI, argv.data());
    ::_exit(127);
  }
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed the terminal
    }
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  std::string plain;
  for (const char c : out)
    if (c != '\r') plain += c;
  return plain;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const std::vector<std::pair<std::string, std::string>> kPlain{{"NO_COLOR", "1"}, {"TERM", "xterm"}};

TEST(DiskMapOnTerminal, MapUnderTheHeadingAsWideAsTheTerminal) {
  const std::string image = SampleImage("sample.img");
  const std::vector<std::string> lines = Lines(RunOnTerminal({"-i", image, "disks"}, 60, kPlain));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("Disk 0: sample.img (image)", 0), 0u) << lines[0];
  // 80 MiB: free, FAT32 36 MiB, free, XFS 26 MiB, NTFS 10 MiB, free 6 MiB, to scale in 56 cells.
  EXPECT_EQ(lines[1], "  [.FFFFFFFFFFFFFFFFFFFFFFFFF.XXXXXXXXXXXXXXXXXXNNNNNNN....]");
  EXPECT_EQ(lines[2], "  F FAT32  X SGI XFS  N NTFS  . free");

  // COLUMNS wins over the terminal's own width.
  auto narrow = kPlain;
  narrow.emplace_back("COLUMNS", "30");
  const std::vector<std::string> thirty = Lines(RunOnTerminal({"-i", image, "disks"}, 60, narrow));
  ASSERT_GE(thirty.size(), 2u);
  EXPECT_EQ(thirty[1], "  [FFFFFFFFFFFFXXXXXXXXXNNN..]");

  // Piped, the output is what it always was: the terminal's less its map lines.
  const ToolResult piped = RunVellumar({"-i", image, "disks"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  std::vector<std::string> withoutMap = lines;
  withoutMap.erase(withoutMap.begin() + 1, withoutMap.begin() + 3);
  EXPECT_EQ(withoutMap, Lines(piped.out));
  EXPECT_EQ(piped.out.find('['), std::string::npos);

  // --json on a terminal: the JSON alone.
  const std::string json = RunOnTerminal({"-i", image, "disks", "--json"}, 60, kPlain);
  EXPECT_FALSE(nlohmann::json::parse(json, nullptr, false).is_discarded()) << json;
}

TEST(DiskMapOnTerminal, ColoursUnlessAskedNotTo) {
  const std::string image = SampleImage("sample-gpt.img");
  const std::string coloured = RunOnTerminal({"-i", image, "disks"}, 80, {{"NO_COLOR", ""}, {"TERM", "xterm"}});
  // A run of letters on its colour (FAT16's, of the 256-colour cube, under black), then reset.
  EXPECT_NE(coloured.find("[.\033[30;48;5;149mTTTTTTTTTTTTT\033[0m\033[97;48;5;68mXXX"), std::string::npos)
      << coloured;
  for (const auto& env : {kPlain, std::vector<std::pair<std::string, std::string>>{{"NO_COLOR", ""}, {"TERM", "dumb"}}})
    EXPECT_EQ(RunOnTerminal({"-i", image, "disks"}, 80, env).find('\033'), std::string::npos);
}

TEST(DiskMapOnTerminal, FoundVolumesLieBelowTheBar) {
  // The sector scan finds the XFS and the NTFS again: a second line, in lower case.
  const std::vector<std::string> lines =
      Lines(RunOnTerminal({"-i", SampleImage("sample.img"), "--find-lost", "sectors", "disks"}, 60, kPlain));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "  [.FFFFFFFFFFFFFFFFFFFFFFFFF.XXXXXXXXXXXXXXXXXXNNNNNNN....]");
  EXPECT_EQ(lines[2], "  [                           xxxxxxxxxxxxxxxxxxnnnnnnn    ]");
  EXPECT_EQ(lines[3], "  F FAT32  X SGI XFS  N NTFS  . free  lower case: found by the search");
}

// An MBR whose entries overlap, and whose last entry reaches past the disk's end.
TEST(DiskMapOnTerminal, OverlappingEntriesAndAnEntryPastTheEnd) {
  TempDir dir;
  const std::string image = dir.File("broken.img");
  MakeSparseFile(image, 16384ull * 512);
  auto entry = [](uint8_t type, uint32_t start, uint32_t count) {
    std::string e(16, '\0');
    e[4] = static_cast<char>(type);
    for (int i = 0; i < 4; ++i) {
      e[8 + i] = static_cast<char>(start >> (8 * i));
      e[12 + i] = static_cast<char>(count >> (8 * i));
    }
    return e;
  };
  WriteAt(image, 446, entry(0x83, 2048, 8192) + entry(0x83, 6144, 4096) + entry(0x83, 12288, 8192));
  WriteAt(image, 510, "\x55\xAA");
  const std::vector<std::string> lines = Lines(RunOnTerminal({"-i", image, "disks"}, 48, kPlain));
  ASSERT_GE(lines.size(), 5u);
  // 16384 sectors on the disk, 20480 claimed: the disk ends at cell 35 of 43.
  EXPECT_EQ(lines[1], "  [....??????????????????....?????????|????????]");
  EXPECT_EQ(lines[2], "  [             ?????????             |        ]");
  EXPECT_EQ(lines[3], "  ? unrecognised  . free  | end of the disk");
  EXPECT_EQ(lines[4], "  overlapping entries: Partition0, Partition1");
}

}  // namespace
}  // namespace vellumar::test
