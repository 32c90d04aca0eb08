// The read-only promise: every command that does not write by design (disks, ls -r, the lost
// scan, stats, recover into another folder), run under strace, opens each source image only
// with O_RDONLY and leaves its SHA-256 as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/xfs_fixture.h"

namespace vellumar::test {
namespace {

struct SourceSet {
  std::string name;
  std::vector<std::string> images;  // private copies in the test's folder
  bool hasXfs;                      // the volume commands apply
};

// Every open of a source path in an strace log: "PID openat(AT_FDCWD, "PATH", FLAGS) = FD".
struct Opens {
  std::map<std::string, int> count;   // by source
  std::vector<std::string> writable;  // offending lines
};

Opens SourceOpens(const std::string& log, const std::vector<std::string>& sources) {
  Opens opens;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    for (const std::string& source : sources) {
      const auto at = line.find("\"" + source + "\"");
      if (at == std::string::npos) continue;
      ++opens.count[source];
      const std::string flags = line.substr(at + source.size() + 2);
      if (flags.find("O_RDONLY") == std::string::npos || flags.find("O_WRONLY") != std::string::npos ||
          flags.find("O_RDWR") != std::string::npos || flags.find("O_CREAT") != std::string::npos ||
          flags.find("O_TRUNC") != std::string::npos || line.find("creat(") != std::string::npos) {
        opens.writable.push_back(line);
      }
    }
  }
  return opens;
}

class ReadOnly : public ::testing::TestWithParam<const char*> {};

SourceSet MakeSet(const std::string& name, const TempDir& dir) {
  auto copy = [&](const std::string& from, const std::string& as) {
    const std::string to = dir.File(as);
    EXPECT_EQ(RunTool({"cp", "--sparse=always", from, to}).status, 0) << from;
    return to;
  };
  if (name == "sample") return {name, {copy(SampleImage("sample.img"), "sample.img")}, true};
  if (name == "sample_gpt") return {name, {copy(SampleImage("sample-gpt.img"), "sample-gpt.img")}, true};
  if (name == "lvm") return {name, LvmFixtureImages(dir), false};
  return {name, {xfs::ImageCopy(name, dir)}, true};
}

TEST_P(ReadOnly, CommandsOpenSourcesReadOnlyAndLeaveThemUnchanged) {
  if (!HaveTool("strace")) GTEST_SKIP() << "strace missing";
  if (RunTool({"strace", "-qq", "-o", "/dev/null", "true"}).status != 0) GTEST_SKIP() << "strace cannot trace here";
  TempDir dir;
  const SourceSet set = MakeSet(GetParam(), dir);
  std::vector<std::string> sources;
  std::map<std::string, std::string> before;
  for (const std::string& image : set.images) {
    sources.push_back(image);
    before[image] = Sha256(image);
  }

  std::vector<std::string> inputs;
  for (const std::string& image : set.images) inputs.insert(inputs.end(), {"-i", image});
  std::vector<std::vector<std::string>> commands = {{"disks"}};
  if (set.hasXfs) {
    const std::vector<std::string> volume = FirstXfsVolume(set.images);
    const std::vector<std::vector<std::string>> onVolume = {
        {"ls", "/", "-r"},
        {"ls", "/", "-r", "--scan", "lost"},
        {"stats"},
        {"recover", "/", "-o", dir.File("out")},
        {"recover", "/", "--scan", "lost", "-o", dir.File("out-lost")}};
    for (auto command : onVolume) {
      command.insert(command.begin(), volume.begin(), volume.end());
      commands.push_back(command);
    }
  }

  for (const auto& command : commands) {
    const std::string log = dir.File("strace.log");
    // LeakSanitizer cannot run under ptrace; the sanitizer build's other tests look for leaks.
    std::vector<std::string> argv = {
        "strace", "-f", "-qq",       "-e", "trace=open,openat,openat2,creat", "-E", "ASAN_OPTIONS=detect_leaks=0",
        "-o",     log,  VELLUMAR_CLI};
    argv.insert(argv.end(), inputs.begin(), inputs.end());
    argv.insert(argv.end(), command.begin(), command.end());
    const ToolResult r = RunTool(argv);
    std::string shown;
    for (const std::string& word : command) shown += " " + word;
    // recover exits 1 when an item is damaged; anything but a crash is the command's own answer.
    EXPECT_TRUE(r.status == 0 || (r.status == 1 && command[0] != "disks")) << shown << ": " << r.status << r.err;
    const Opens opens = SourceOpens(log, sources);
    for (const std::string& source : sources) {
      EXPECT_GT(opens.count.count(source), 0u) << shown << " never opened " << source;
    }
    EXPECT_TRUE(opens.writable.empty()) << shown << " opened a source for writing: " << opens.writable.front();
  }
  for (const std::string& image : set.images) {
    EXPECT_EQ(Sha256(image), before[image]) << image << " changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, ReadOnly,
                         ::testing::Values("sample", "sample_gpt", "lvm", "proto-v4", "proto-v5", "part-v5", "live-v5"),
                         xfs::FixtureParamName);

}  // namespace
}  // namespace vellumar::test
