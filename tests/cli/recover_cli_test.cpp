// `vellumar recover` and `vellumar stats` on volumes made by mkfs.xfs from protofiles: a batch
// with an unknown path, the room test on a small tmpfs, Ctrl+C during a batch, the statistics
// texts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "cli/cli_run.h"
#include "xfs/xfs_test_image.h"

extern char** environ;

namespace vellumar::test {
namespace {

namespace fs = std::filesystem;

std::string Random(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

ToolResult Recover(const std::string& image, std::vector<std::string> args) {
  args.insert(args.begin(), {"-i", image, "recover"});
  return RunVellumar(args);
}

TEST(RecoverCommand, BatchWritesEveryNamedItemAndListsWhatItCouldNot) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  std::vector<TreeItem> items;
  for (int f = 0; f < 4; ++f) {
    items.push_back({"f" + std::to_string(f), 'd', ""});
    items.push_back({"f" + std::to_string(f) + "/sub", 'd', ""});
    items.push_back({"f" + std::to_string(f) + "/sub/data.bin", 'f', Random(30000 + 1000 * f, f)});
  }
  items.push_back({"loose.txt", 'f', "loose file\n"});
  const std::string image = MakeXfsImage(dir, "batch", items, {});
  const fs::path out = dir.path() / "out";
  const ToolResult r = Recover(
      image, {"/f0", "/f1", "/f2", "/f3", "/loose.txt", "/missing", "-o", out.string(), "--jobs", "3", "--json"});
  EXPECT_EQ(r.status, 1) << "an item was not written: " << r.err;
  const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.out;
  EXPECT_EQ(doc["files"], 5);
  EXPECT_EQ(doc["folders"], 8);
  EXPECT_EQ(doc["bytes"], 30000 + 31000 + 32000 + 33000 + 11);
  EXPECT_EQ(doc["stopped"], false);
  ASSERT_EQ(doc["failed"].size(), 1u);
  EXPECT_EQ(doc["failed"][0]["path"], "/missing");
  EXPECT_EQ(doc["failed"][0]["reason"], "no such path on the volume");
  for (const TreeItem& item : items) {
    if (item.kind == 'f') {
      EXPECT_EQ(ReadFile((out / item.path).string()), item.bytes) << item.path;
    }
  }

  // Plain output: the closing line; everything written, exit 0.
  const ToolResult again = Recover(image, {"/f0", "/loose.txt", "-o", (dir.path() / "again").string()});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "recovered 2 files, 2 folders, 30011 bytes into " + (dir.path() / "again").string() + "\n");

  // A batch below 100 bytes goes on (steps of one byte); a name given twice takes the next free name.
  const fs::path tiny = dir.path() / "tiny";
  const ToolResult small = Recover(image, {"/loose.txt", "/loose.txt", "-o", tiny.string()});
  EXPECT_EQ(small.status, 0) << small.err;
  EXPECT_EQ(ReadFile((tiny / "loose.txt").string()), "loose file\n");
  EXPECT_EQ(ReadFile((tiny / "loose.txt0.txt").string()), "loose file\n");

  // A single save of a path the volume lacks is listed too, and nothing is counted or made.
  const fs::path lone = dir.path() / "lone";
  const ToolResult missing = Recover(image, {"/f9", "-o", lone.string(), "--json"});
  EXPECT_EQ(missing.status, 1);
  const nlohmann::json single = nlohmann::json::parse(missing.out, nullptr, false);
  ASSERT_FALSE(single.is_discarded()) << missing.out;
  EXPECT_EQ(single["files"], 0);
  EXPECT_EQ(single["bytes"], 0);
  ASSERT_EQ(single["failed"].size(), 1u);
  EXPECT_EQ(single["failed"][0]["path"], "/f9");
  EXPECT_EQ(single["failed"][0]["reason"], "no such path on the volume");
  EXPECT_FALSE(fs::exists(lone));
}

TEST(RecoverCommand, JobsAboveTenIsAUsageError) {
  const ToolResult r = RunVellumar({"-i", "/nonexistent.img", "recover", "/", "-o", "/tmp/x", "--jobs", "11"});
  EXPECT_EQ(r.status, 2);
}

TEST(RecoverCommand, RoomTestRefusesBeforeAnythingIsWritten) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  const std::string image = MakeXfsImage(
      dir, "room", {{"big", 'd', ""}, {"big/six.bin", 'f', std::string(6u << 20, 'b')}, {"a.txt", 'f', "a"}}, {});
  const fs::path mnt = dir.path() / "mnt";
  fs::create_directories(mnt);
  if (geteuid() != 0 || ::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=4m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs";
  const ToolResult single = Recover(image, {"/big", "-o", (mnt / "out").string()});
  const ToolResult batch = Recover(image, {"/big", "/a.txt", "-o", (mnt / "out").string()});
  const bool empty = fs::is_empty(mnt);
  ::umount(mnt.c_str());
  EXPECT_EQ(single.status, 1);
  EXPECT_NE(single.err.find("即将保存 6.0 MB,磁盘空间不够！"), std::string::npos) << single.err;
  EXPECT_EQ(batch.status, 1);
  EXPECT_NE(batch.err.find("目标盘剩余空间不足，请重新选择盘!"), std::string::npos) << batch.err;
  EXPECT_TRUE(empty) << "the refused save wrote something";
}

// The process is frozen (SIGSTOP) until a file is caught half written; that moment is noted,
// Ctrl+C is sent and the process thawed. Every file that was being written must be finished
// byte-exact, no job may start beyond those that held a slot, and the totals count exactly
// the files that are there whole.
TEST(RecoverCommand, CtrlCLetsRunningFilesFinishStartsNoFurtherJobAndExits130) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  std::vector<TreeItem> items;
  const int folders = 24;
  const int workers = 4;
  const std::size_t fileBytes = 8u << 20;
  for (int f = 0; f < folders; ++f) {
    items.push_back({"f" + std::to_string(f), 'd', ""});
    items.push_back({"f" + std::to_string(f) + "/data.bin", 'f', Random(fileBytes, 100 + f)});
  }
  const std::string image = MakeXfsImage(dir, "stop", items, {}, 300ull << 20);
  const fs::path out = dir.path() / "out";
  const std::string stdoutPath = dir.File("stdout.json");
  std::vector<std::string> args{VELLUMAR_CLI, "-i", image, "--quiet", "--json", "recover"};
  for (int f = 0; f < folders; ++f) args.push_back("/f" + std::to_string(f));
  args.insert(args.end(), {"-o", out.string(), "--jobs", std::to_string(workers)});

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  const auto dataOf = [&](int f) { return out / ("f" + std::to_string(f)) / "data.bin"; };
  std::set<int> startedAtStop;  // folders made when the signal came
  std::set<int> runningAtStop;  // their files half written
  std::set<int> openingAtStop;  // their files not yet begun
  int wstatus = 0;
  bool exited = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (runningAtStop.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(pid, SIGSTOP);
    ASSERT_EQ(waitpid(pid, &wstatus, WUNTRACED), pid);
    if (!WIFSTOPPED(wstatus)) {
      exited = true;
      break;
    }
    startedAtStop.clear();
    openingAtStop.clear();
    for (int f = 0; f < folders; ++f) {
      if (!fs::exists(out / ("f" + std::to_string(f)))) continue;
      startedAtStop.insert(f);
      std::error_code ec;
      const auto size = fs::file_size(dataOf(f), ec);
      if (ec) {
        openingAtStop.insert(f);
      } else if (size < fileBytes) {
        runningAtStop.insert(f);
      }
    }
    if (runningAtStop.empty()) kill(pid, SIGCONT);
  }
  if (exited) GTEST_SKIP() << "the batch ended before a file was caught half written";
  ASSERT_FALSE(runningAtStop.empty()) << "no file was caught half written";
  kill(pid, SIGINT);
  kill(pid, SIGCONT);
  do {
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  } while (!WIFEXITED(wstatus) && !WIFSIGNALED(wstatus));
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 130);
  const nlohmann::json doc = nlohmann::json::parse(ReadFile(stdoutPath), nullptr, false);
  ASSERT_FALSE(doc.is_discarded());
  EXPECT_EQ(doc["stopped"], true);

  // Each file that was being written was finished, byte-exact; no file is left half written.
  int whole = 0;
  std::set<int> startedAtEnd;
  for (int f = 0; f < folders; ++f) {
    if (fs::exists(out / ("f" + std::to_string(f)))) startedAtEnd.insert(f);
    if (!fs::exists(dataOf(f))) continue;
    EXPECT_TRUE(ReadFile(dataOf(f).string()) == items[2 * f + 1].bytes) << "f" << f << " is not whole";
    ++whole;
  }
  for (int f : runningAtStop) EXPECT_TRUE(fs::exists(dataOf(f))) << "f" << f;
  // Jobs that started after the signal can only be those that held a slot without having
  // made their folder yet.
  std::set<int> startedLater;
  for (int f : startedAtEnd) {
    if (!startedAtStop.count(f)) startedLater.insert(f);
  }
  EXPECT_LE(startedLater.size() + runningAtStop.size() + openingAtStop.size(), static_cast<std::size_t>(workers))
      << "jobs started after the stop";
  EXPECT_LT(startedAtEnd.size(), static_cast<std::size_t>(folders));

  // The totals count exactly what is there whole; the rest is listed as never started.
  EXPECT_EQ(doc["files"].get<int>(), whole);
  EXPECT_EQ(doc["bytes"].get<uint64_t>(), static_cast<uint64_t>(whole) * fileBytes);
  int notStarted = 0;
  for (const auto& f : doc["failed"]) notStarted += f["reason"] == "stopped before it started";
  EXPECT_GE(notStarted, folders - static_cast<int>(startedAtEnd.size()) - workers);
  EXPECT_LE(notStarted, folders - static_cast<int>(startedAtEnd.size()));
}

TEST(StatsCommand, PrintsTheResultText) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  const std::string image = MakeXfsImage(
      dir, "stats", {{"empty", 'd', ""}, {"one.bin", 'f', std::string(1536, 'x')}, {"t", 'd', ""}, {"t/a", 'f', "abc"}},
      {});
  const struct {
    std::string path, text;
  } cases[] = {
      {"/empty", "文件统计： 0B在1个文件夹中包含 0个文件\n"},
      {"/one.bin", "文件统计： 1.5KB在0个文件夹中包含 1个文件\n"},
      {"/t", "文件统计： 3.0B在1个文件夹中包含 1个文件\n"},
      {"/", "文件统计： 1.5KB在3个文件夹中包含 2个文件\n"},
  };
  for (const auto& c : cases) {
    const ToolResult r = RunVellumar({"-i", image, "stats", c.path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.text) << c.path;
  }
  const ToolResult json = RunVellumar({"-i", image, "stats", "/t", "--json"});
  const nlohmann::json doc = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << json.out;
  EXPECT_EQ(doc["bytes"], 3);
  EXPECT_EQ(doc["files"], 1);
  EXPECT_EQ(doc["folders"], 1);
  EXPECT_EQ(RunVellumar({"-i", image, "stats", "/nothing"}).status, 1);
}

}  // namespace
}  // namespace vellumar::test
