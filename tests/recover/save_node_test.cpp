// The save walk over any engine: destination files and folders, safe names, links, holes,
// unreadable ranges, refusals, stops and batch progress. A scripted engine delivers the bytes.
#include "recover/save_node.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "recover/destination_file.h"
#include "recover/file_workers.h"
#include "recover/node_writer.h"
#include "support/node_tree.h"
#include "support/run_tool.h"
#include "support/small_tmpfs.h"
#include "support/temp_dir.h"

namespace vellumar::test {
namespace {

namespace fs = std::filesystem;

// What the scripted engine delivers for one node number.
struct Script {
  std::map<uint64_t, std::string> pieces;   // offset → bytes
  std::map<uint64_t, uint64_t> unreadable;  // offset → length
  std::string refusal;                      // set: ReadFile fails with this reason
  std::string target;                       // a link's target
};

class ScriptedEngine : public FsEngine {
 public:
  ScriptedEngine() {
    root_.name = ".";
    root_.SetNodeType(node_type::kFolder);
  }
  FsKind Kind() const override { return FsKind::kNone; }
  std::vector<ScanKind> Scans() const override { return {}; }
  bool Build(ScanKind, Progress&) override { return true; }
  FsNode& Root() override { return root_; }
  const FsNode& Root() const override { return root_; }

  NodeReadResult ReadFile(const FsNode& node, ByteSink& sink) const override {
    NodeReadResult result;
    {
      const std::lock_guard lock(readMutex_);
      reads.push_back(node.name.str());
    }
    if (const auto hook = beforeRead.find(node.number); hook != beforeRead.end()) hook->second();
    const Script& s = scripts.at(node.number);
    if (!s.refusal.empty()) {
      result.ok = false;
      result.reason = s.refusal;
      return result;
    }
    for (const auto& [offset, length] : s.unreadable) {
      sink.Unreadable(offset, length);
      result.unreadableBytes += length;
    }
    for (const auto& [offset, bytes] : s.pieces) {
      if (!sink.Write(offset, std::as_bytes(std::span(bytes.data(), bytes.size())))) {
        result.stopped = true;
        break;
      }
    }
    return result;
  }
  // Where positions places the node; the rest are not located.
  std::optional<uint64_t> DataStart(const FsNode& node) const override {
    const auto it = positions.find(node.number);
    return it == positions.end() ? std::nullopt : std::optional(it->second);
  }
  NodeAttributes UserAttributes(const FsNode& node) const override {
    const auto it = attributes.find(node.number);
    return it == attributes.end() ? NodeAttributes{} : it->second;
  }
  std::optional<std::string> ReadLinkTarget(const FsNode& node, std::string*) const override {
    return scripts.at(node.number).target;
  }
  void EndOperation() const override { ++operationsEnded; }
  void WillRead(uint64_t offset, uint64_t length) const override {
    {
      const std::lock_guard lock(readMutex_);
      announced.emplace_back(offset, length);
    }
    announcedChanged_.notify_all();
  }
  // True once something was announced (waits a second at most).
  bool WaitForAnnouncement() const {
    std::unique_lock lock(readMutex_);
    return announcedChanged_.wait_for(lock, std::chrono::seconds(1), [&] { return !announced.empty(); });
  }

  // A file (or link: mode symlink) below parent with the script of its bytes.
  FsNode& File(FsNode& parent, const std::string& name, uint64_t size, Script script, bool link = false) {
    FsNode& node = Add(parent, name, node_type::kFile, ++lastNumber_, size);
    if (link) node.mode = node_mode::kSymlink | 0777;
    scripts[node.number] = std::move(script);
    return node;
  }
  FsNode& Folder(FsNode& parent, const std::string& name) {
    return Add(parent, name, node_type::kFolder, ++lastNumber_);
  }

  std::map<uint64_t, Script> scripts;
  std::map<uint64_t, std::function<void()>> beforeRead;  // runs as the node's read begins
  std::map<uint64_t, NodeAttributes> attributes;
  std::map<uint64_t, uint64_t> positions;  // node number → volume offset of its bytes
  mutable std::vector<std::string> reads;  // names of the files read, in the order read
  mutable std::vector<std::pair<uint64_t, uint64_t>> announced;  // WillRead calls
  mutable int operationsEnded = 0;

 private:
  mutable std::mutex readMutex_;
  mutable std::condition_variable announcedChanged_;
  FsNode root_;
  uint64_t lastNumber_ = 100;
};

Script Bytes(const std::string& bytes) { return Script{{{0, bytes}}, {}, {}, {}}; }

// f1 (2500 bytes), f2 "second", sub/f3 "third".
struct SmallVolume {
  TempDir dir;
  ScriptedEngine engine;
  FsNode *f1, *f2, *sub;
  SmallVolume() {
    f1 = &engine.File(engine.Root(), "f1", 2500, Bytes(std::string(2500, 'a')));
    f2 = &engine.File(engine.Root(), "f2", 6, Bytes("second"));
    sub = &engine.Folder(engine.Root(), "sub");
    engine.File(*sub, "f3", 5, Bytes("third"));
  }
};

class CountingProgress : public NullProgress {
 public:
  void Step() override { ++steps; }
  int steps = 0;
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(DestinationFile, NeverOverwritesAndFollowsTheNamingSequence) {
  TempDir dir;
  const struct {
    std::string folder;  // below the destination, made with MakeChild
    std::string requested;
    std::vector<std::string> existing;
    std::string created;
  } cases[] = {
      {"", "a.txt", {}, "a.txt"},
      {"", "a.txt", {"a.txt", "a.txt0.txt"}, "a.txt1.txt"},
      {"", "data", {"data"}, "data0"},
      {"x.d", "data", {"x.d/data"}, "x.d/data0"},  // a dot in a folder name is no extension
      // 255-byte names stay within the limit: the name loses its end, counter and extension stay.
      {"", std::string(251, 'n') + ".txt", {std::string(251, 'n') + ".txt"}, std::string(250, 'n') + "0.txt"},
      {"", std::string(255, 'n'), {std::string(255, 'n')}, std::string(254, 'n') + "0"},
      {"", std::string(254, 'n') + ".", {std::string(254, 'n') + "."}, std::string(253, 'n') + "0."},
      {"", "a." + std::string(253, 'e'), {"a." + std::string(253, 'e')}, "a." + std::string(252, 'e') + "0"},
      // never half a character: 85 three-byte characters, the last one goes whole
      {"", Repeat("語", 85), {Repeat("語", 85)}, Repeat("語", 84) + "0"},
  };
  int round = 0;
  for (const auto& c : cases) {
    const fs::path base = dir.path() / "new" / "chain" / std::to_string(round++);
    auto top = DestinationFolder::OpenRoot(base.string());
    ASSERT_TRUE(top);
    for (const auto& e : c.existing) {
      fs::create_directories((base / e).parent_path());
      std::ofstream(base / e) << "old";
    }
    auto folder = c.folder.empty() ? top : top->MakeChild(c.folder);
    ASSERT_TRUE(folder);
    DestinationFile file;
    ASSERT_TRUE(OpenDestinationFile(file, folder, c.requested)) << c.requested;
    EXPECT_EQ(file.path(), (base / c.created).string());
    for (const auto& e : c.existing) EXPECT_EQ(ReadFile((base / e).string()), "old");
  }
}

TEST(DestinationFile, ALinkInTheWayIsNeitherFollowedNorReplaced) {
  TempDir dir;
  std::ofstream(dir.File("victim")) << "untouched";
  fs::create_directories(dir.File("elsewhere"));
  fs::create_symlink(dir.File("victim"), dir.File("a.txt"));
  fs::create_symlink(dir.File("elsewhere"), dir.File("sub"));
  auto top = DestinationFolder::OpenRoot(dir.path().string());
  ASSERT_TRUE(top);
  DestinationFile file;
  ASSERT_TRUE(OpenDestinationFile(file, top, "a.txt"));
  EXPECT_EQ(file.path(), dir.File("a.txt0.txt"));
  EXPECT_TRUE(fs::is_symlink(dir.File("a.txt")));
  EXPECT_EQ(ReadFile(dir.File("victim")), "untouched");
  std::string chosen;
  ASSERT_TRUE(CreateDestinationLink(*top, "a.txt", "target", &chosen));
  EXPECT_EQ(chosen, "a.txt1.txt");
  EXPECT_FALSE(top->MakeChild("sub"));  // a link to a folder is not entered
  EXPECT_TRUE(fs::is_empty(dir.File("elsewhere")));
  // A hard link of the file made, never of the link beside it, under the next free name.
  ASSERT_TRUE(CreateDestinationHardLink(*top, "a.txt0.txt", *top, "a.txt", &chosen));
  EXPECT_EQ(chosen, "a.txt2.txt");
  EXPECT_EQ(fs::hard_link_count(dir.File("a.txt0.txt")), 2u);
}

TEST(SaveNode, DiskNamesNeverLeaveTheDestination) {
  SmallVolume v;
  v.f1->name = "..";
  v.f2->name = "../../escape";
  v.sub->name = ".";
  NullProgress progress;
  const std::string out = v.dir.File("out/dest");
  SaveTally tally;
  ASSERT_TRUE(SaveNode(v.engine, v.engine.Root(), out, progress, 0, nullptr, nullptr, &tally));
  EXPECT_EQ(ReadFile(out + "/$$"), std::string(2500, 'a'));
  EXPECT_EQ(ReadFile(out + "/..$..$escape"), "second");
  EXPECT_EQ(ReadFile(out + "/$/f3"), "third");
  EXPECT_FALSE(fs::exists(v.dir.File("escape")));
  EXPECT_FALSE(fs::exists(v.dir.File("out/f3")));
  EXPECT_EQ(tally.files, 3u);
  EXPECT_EQ(tally.folders, 1u);
  EXPECT_EQ(tally.bytes, 2511u);
  EXPECT_EQ(v.engine.operationsEnded, 1);
}

// Between two saves into the same destination, a folder of the first is replaced by a link:
// the second save does not write through it and lists it.
TEST(SaveNode, AFolderNameTakenByALinkIsNotEntered) {
  SmallVolume v;
  const std::string out = v.dir.File("out");
  NullProgress progress;
  ASSERT_TRUE(SaveNode(v.engine, v.engine.Root(), out, progress, 0));
  fs::create_directories(v.dir.File("elsewhere"));
  fs::rename(out + "/sub", v.dir.File("first-sub"));
  fs::create_symlink(v.dir.File("elsewhere"), out + "/sub");
  std::vector<ItemFailure> failures;
  EXPECT_FALSE(SaveNode(v.engine, v.engine.Root(), out, progress, 0, nullptr, &failures));
  EXPECT_TRUE(fs::is_empty(v.dir.File("elsewhere")));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].path, out + "/sub");
  EXPECT_EQ(failures[0].reason.rfind("cannot create the folder: ", 0), 0u) << failures[0].reason;
  EXPECT_EQ(ReadFile(out + "/f20"), "second");  // the rest is written, under new names
}

// While a save runs, another writer moves a folder it made away and puts a link in its place:
// the files still go into the folder made (wherever it now is), never through the link.
TEST(SaveNode, AFolderReplacedByALinkDuringTheSaveCannotRedirectIt) {
  SmallVolume v;
  const std::string out = v.dir.File("out");
  fs::create_directories(v.dir.File("elsewhere"));
  FsNode& f4 = v.engine.File(*v.sub, "f4", 6, Bytes("fourth"));
  v.engine.beforeRead[f4.number] = [&] {
    fs::rename(out + "/sub", v.dir.File("moved"));
    fs::create_symlink(v.dir.File("elsewhere"), out + "/sub");
  };
  NullProgress progress;
  ASSERT_TRUE(SaveNode(v.engine, v.engine.Root(), out, progress, 0));
  EXPECT_TRUE(fs::is_empty(v.dir.File("elsewhere")));
  EXPECT_EQ(ReadFile(v.dir.File("moved/f3")), "third");
  EXPECT_EQ(ReadFile(v.dir.File("moved/f4")), "fourth");
}

// Holes stay holes and the output is cut to the size; unreadable ranges are zeros and the
// file is listed as damaged; a refused file leaves no output; links are links, or a small
// file holding the target where the target cannot be a link.
TEST(SaveNode, WritesWhatTheEngineDeliversAndAccountsForTheRest) {
  SmallVolume v;
  FsNode& root = v.engine.Root();
  const uint64_t mib = 1 << 20;
  v.engine.File(root, "sparse", 8 * mib, Script{{{4 * mib, "middle"}}, {}, {}, {}});
  v.engine.File(root, "cut", 3, Bytes("abcdef"));
  v.engine.File(root, "damaged", 12, Script{{{0, "head"}, {8, "tail"}}, {{4, 4}}, {}, {}});
  v.engine.File(root, "refused", 10, Script{{}, {}, "data on the realtime device", {}});
  v.engine.File(root, "link", 7, Script{{}, {}, {}, "f1/../x"}, true);
  v.engine.File(root, "odd-link", 3, Script{{}, {}, {}, std::string("a\0b", 3)}, true);
  NullProgress progress;
  const std::string out = v.dir.File("out");
  std::vector<ItemFailure> failures;
  SaveTally tally;
  EXPECT_FALSE(SaveNode(v.engine, root, out, progress, 0, nullptr, &failures, &tally));

  std::string sparse(8 * mib, '\0');
  sparse.replace(4 * mib, 6, "middle");
  EXPECT_EQ(ReadFile(out + "/sparse"), sparse);
  struct stat st {};
  ASSERT_EQ(::stat((out + "/sparse").c_str(), &st), 0);
  EXPECT_LT(st.st_blocks * 512, static_cast<long>(mib));
  EXPECT_EQ(ReadFile(out + "/cut"), "abc");
  EXPECT_EQ(ReadFile(out + "/damaged"), std::string("head\0\0\0\0tail", 12));
  ASSERT_EQ(tally.damaged.size(), 1u);
  EXPECT_EQ(tally.damaged[0].path, out + "/damaged");
  EXPECT_EQ(tally.damaged[0].unreadableBytes, 4u);
  EXPECT_FALSE(fs::exists(out + "/refused"));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].path, out + "/refused");
  EXPECT_EQ(failures[0].reason, "data on the realtime device");
  EXPECT_EQ(fs::read_symlink(out + "/link").string(), "f1/../x");
  EXPECT_EQ(ReadFile(out + "/odd-link"), std::string("a\0b", 3));
  // Every file but the refused one counts as written, the damaged one included.
  EXPECT_EQ(tally.files, 3u + 5u);
  EXPECT_EQ(tally.bytes, 2511u + 8 * mib + 3 + 12 + 7 + 3);
}

TEST(SaveNode, BatchStepsDropTheRemainder) {
  SmallVolume v;
  CountingProgress progress;
  BatchByteCounter counter;
  ASSERT_TRUE(SaveNode(v.engine, *v.f1, v.dir.File("out"), progress, 1000, &counter));
  EXPECT_EQ(progress.steps, 2);
  EXPECT_EQ(counter.Pending(), 0u);
  ASSERT_TRUE(SaveNode(v.engine, *v.f2, v.dir.File("out"), progress, 1000, &counter));
  EXPECT_EQ(progress.steps, 2);
  EXPECT_EQ(counter.Pending(), 6u);
}

TEST(SaveNode, TheWriterCountsEachBatchFromZero) {
  SmallVolume v;
  FsNodeWriter writer(v.engine);
  CountingProgress progress;
  JobReport report;
  SaveJob job;
  job.node = v.f2;
  job.destination = v.dir.File("out");
  job.step = 1000;
  ASSERT_TRUE(writer.Write(job, progress, report));
  EXPECT_EQ(writer.PendingBatchBytes(), 6u);
  writer.BeginBatch();
  EXPECT_EQ(writer.PendingBatchBytes(), 0u);
  EXPECT_EQ(report.saved.files, 1u);
  EXPECT_EQ(report.saved.bytes, 6u);
}

TEST(SaveNode, AStopLeavesTheRestUnwritten) {
  SmallVolume v;
  class Stopped : public NullProgress {
    bool StopRequested() const override { return true; }
  } stopped;
  std::vector<ItemFailure> failures;
  EXPECT_FALSE(SaveNode(v.engine, v.engine.Root(), v.dir.File("out"), stopped, 0, nullptr, &failures));
  EXPECT_FALSE(fs::exists(v.dir.File("out/f1")));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].path, v.dir.File("out"));
  EXPECT_EQ(failures[0].reason, "stopped before it was written");
}

// Nodes that are neither files nor folders are listed with why, and the rest is written.
TEST(SaveNode, EveryNodeNotWrittenIsListedWithItsReason) {
  SmallVolume v;
  const struct {
    const char* name;
    uint16_t mode;
    const char* reason;
  } cases[] = {
      {"freed", 0, "type unknown (a freed inode or unread entry): nothing to copy"},
      {"pipe", 0x1000 | 0644, "a named pipe: not copied"},
      {"tty", 0x2000 | 0620, "a character device: not copied"},
      {"disk", 0x6000 | 0660, "a block device: not copied"},
      {"sock", 0xC000 | 0755, "a socket: not copied"},
  };
  std::map<std::string, std::string> expected;
  for (const auto& c : cases) {
    FsNode& n = v.engine.Folder(*v.sub, c.name);
    n.SetNodeType(node_type::kUnknown);
    n.mode = c.mode;
    expected[v.dir.File("out/sub/") + c.name] = c.reason;
  }
  NullProgress progress;
  std::vector<ItemFailure> failures;
  SaveTally tally;
  EXPECT_FALSE(SaveNode(v.engine, v.engine.Root(), v.dir.File("out"), progress, 0, nullptr, &failures, &tally));
  std::map<std::string, std::string> listed;
  for (const ItemFailure& f : failures) listed[f.path] = f.reason;
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(tally.files, 3u);
  for (const auto& c : cases) EXPECT_FALSE(fs::exists(fs::symlink_status(v.dir.File("out/sub/") + c.name)));
}

// A stop at a chosen byte of a single save: the output holds the pieces written before it
// and is listed; a stop before the first byte leaves no file; one after the last leaves it
// whole and unlisted.
TEST(SaveNode, AStopInASingleSaveCutsTheFileAndNeverLeavesItLookingWhole) {
  const struct {
    uint64_t stopAt;  // the stop comes once the position reaches this byte
    std::string kept;
    std::string reason;  // empty: the file is whole and not listed
  } cases[] = {
      {0, "", "stopped: removed"},
      {1, "aaaa", "stopped: cut to 4 of 12 bytes"},
      {5, "aaaabbbb", "stopped: cut to 8 of 12 bytes"},
      {12, "aaaabbbbcccc", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stopAt);
    SmallVolume v;
    v.engine.scripts[v.f1->number] = Script{{{0, "aaaa"}, {4, "bbbb"}, {8, "cccc"}}, {}, {}, {}};
    v.f1->size = 12;
    class StopsAtByte : public NullProgress {
     public:
      explicit StopsAtByte(uint64_t at) : at_(at) {}
      void SetPosition(uint64_t position) override { stop_ = position >= at_; }
      bool StopRequested() const override { return stop_; }

     private:
      uint64_t at_;
      bool stop_ = false;
    } progress(c.stopAt);
    std::vector<ItemFailure> failures;
    const bool ok = SaveNode(v.engine, *v.f1, v.dir.File("out"), progress, 0, nullptr, &failures);
    if (c.reason.empty()) {
      EXPECT_TRUE(ok);
      EXPECT_TRUE(failures.empty());
    } else {
      EXPECT_FALSE(ok);
      ASSERT_EQ(failures.size(), 1u);
      EXPECT_EQ(failures[0].path, v.dir.File("out/f1"));
      EXPECT_EQ(failures[0].reason, c.reason);
    }
    if (c.kept.empty()) {
      EXPECT_FALSE(fs::exists(v.dir.File("out/f1")));
    } else {
      EXPECT_EQ(ReadFile(v.dir.File("out/f1")), c.kept);
    }
  }
}

// A destination that fills up: every output file is either whole and right, or listed and
// cut short of its size (or gone); none keeps its full size with bytes that were never written.
TEST(SaveNode, AFullDestinationLeavesNoFileLookingWhole) {
  SmallVolume v;
  SmallTmpfs tmpfs(v.dir.path() / "mnt", "1m");
  if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const uint64_t piece = 64 << 10;
  std::map<std::string, std::string> sources;
  for (const char* name : {"one", "two", "three"}) {
    Script script;
    std::string bytes;
    for (uint64_t offset = 0; offset < 8 * piece; offset += piece) {
      const std::string part(piece, static_cast<char>('a' + offset / piece));
      script.pieces[offset] = part;
      bytes += part;
    }
    // Sparse at the end: the cut must not stretch it back to the full size.
    v.engine.File(v.engine.Root(), name, bytes.size() + piece, script);
    sources[name] = bytes + std::string(piece, '\0');
  }
  NullProgress progress;
  const std::string out = (v.dir.path() / "mnt" / "out").string();
  std::vector<ItemFailure> failures;
  EXPECT_FALSE(SaveNode(v.engine, v.engine.Root(), out, progress, 0, nullptr, &failures));
  std::map<std::string, std::string> listed;
  for (const ItemFailure& f : failures) listed[fs::path(f.path).filename().string()] = f.reason;
  ASSERT_FALSE(listed.empty());
  EXPECT_NE(listed.begin()->second.find("No space left on device"), std::string::npos) << listed.begin()->second;
  for (const auto& [name, bytes] : sources) {
    SCOPED_TRACE(name);
    const std::string path = out + "/" + name;
    if (!listed.count(name)) {
      EXPECT_EQ(ReadFile(path), bytes);
    } else if (fs::exists(path)) {
      const std::string kept = ReadFile(path);
      EXPECT_LT(kept.size(), bytes.size());
      EXPECT_EQ(kept, bytes.substr(0, kept.size()));
      EXPECT_EQ(listed[name], "No space left on device: cut to " + std::to_string(kept.size()) + " of " +
                                  std::to_string(bytes.size()) + " bytes");
    }
  }
}

// A stop in batch mode lets the running file finish, unless the save asks to cut it off (a
// single save counted as a batch): then the file is not left looking whole.
TEST(SaveNode, AStopInABatchLetsTheRunningFileFinishUnlessAskedToCut) {
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut);
    SmallVolume v;
    // The stop comes while the first file is read.
    class StopFlag : public NullProgress {
     public:
      bool StopRequested() const override { return stop; }
      bool stop = false;
    } progress;
    v.engine.beforeRead[v.f1->number] = [&] { progress.stop = true; };
    BatchByteCounter counter;
    std::vector<ItemFailure> failures;
    SaveRules rules;
    rules.cutOnStop = cut;
    EXPECT_FALSE(SaveNode(v.engine, v.engine.Root(), v.dir.File("out"), progress, 1000, &counter, &failures, nullptr,
                          nullptr, nullptr, nullptr, rules));
    std::set<std::string> left;
    for (const ItemFailure& f : failures) left.insert(f.path + ": " + f.reason);
    std::set<std::string> expected{v.dir.File("out/f2") + ": stopped before it was written",
                                   v.dir.File("out/sub/f3") + ": stopped before it was written"};
    if (cut) {
      EXPECT_FALSE(fs::exists(v.dir.File("out/f1")));
      expected.insert(v.dir.File("out/f1") + ": stopped: removed");
      EXPECT_EQ(counter.Written().files, 0u);
    } else {
      EXPECT_EQ(ReadFile(v.dir.File("out/f1")), std::string(2500, 'a'));
      EXPECT_EQ(counter.Written().files, 1u);
      EXPECT_EQ(counter.Written().bytes, 2500u);
    }
    EXPECT_FALSE(fs::exists(v.dir.File("out/f2")));
    EXPECT_FALSE(fs::exists(v.dir.File("out/sub/f3")));
    EXPECT_EQ(left, expected);
  }
}

// The files a walk meets are read by where their bytes lie (those not located first, in tree
// order), or in tree order when asked; with workers the reads begin in the same order. In
// disk order the volume is told where the files lie before they are read (one span here).
TEST(SaveNode, FilesAreReadInDiskOrder) {
  SmallVolume v;
  FsNode& f4 = v.engine.File(*v.sub, "f4", 6, Bytes("fourth"));
  v.engine.positions = {{v.f1->number, 9000}, {v.f2->number, 100}, {f4.number, 5000}};
  const struct {
    ReadOrder order;
    int workers;
    std::vector<std::string> reads;
  } cases[] = {
      {ReadOrder::kDisk, 0, {"f3", "f2", "f4", "f1"}},
      {ReadOrder::kDisk, 1, {"f3", "f2", "f4", "f1"}},
      {ReadOrder::kTree, 0, {"f1", "f2", "f3", "f4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.order) * 10 + c.workers);
    v.engine.reads.clear();
    v.engine.announced.clear();
    // The last file read waits for the read-ahead, which runs on a thread of its own.
    v.engine.beforeRead.clear();
    if (c.order == ReadOrder::kDisk) v.engine.beforeRead[v.f1->number] = [&] { v.engine.WaitForAnnouncement(); };
    const std::string out = v.dir.File("out" + std::to_string(static_cast<int>(c.order)) + std::to_string(c.workers));
    std::optional<FileWorkers> workers;
    if (c.workers) workers.emplace(c.workers);
    NullProgress progress;
    EXPECT_TRUE(SaveNode(v.engine, v.engine.Root(), out, progress, 0, nullptr, nullptr, nullptr,
                         workers ? &*workers : nullptr, nullptr, nullptr, SaveRules{true, false, c.order}));
    workers.reset();
    EXPECT_EQ(v.engine.reads, c.reads);
    using Spans = std::vector<std::pair<uint64_t, uint64_t>>;
    const Spans announced = c.order == ReadOrder::kDisk ? Spans{{100, 11400}} : Spans{};
    EXPECT_EQ(v.engine.announced, announced);
    EXPECT_EQ(ReadFile(out + "/f1"), std::string(2500, 'a'));
    EXPECT_EQ(ReadFile(out + "/sub/f4"), "fourth");
  }
}

// Files, folders and links keep their times and permission bits (never set-id bits); the
// user attributes are copied, and those the destination refuses are counted, not failed.
TEST(SaveNode, ItemsKeepTimesPermissionsAndUserAttributes) {
  for (const int threads : {0, 3}) {
    SCOPED_TRACE(threads);
    std::unique_ptr<FileWorkers> workers = threads ? std::make_unique<FileWorkers>(threads) : nullptr;
    SmallVolume v;
    const auto stamp = [](FsNode& n, uint16_t mode, int64_t atime, int64_t mtime) {
      n.mode = mode;
      n.accessTime = atime;
      n.modifyTime = mtime;
    };
    stamp(*v.f1, node_mode::kRegular | 04000 | 0750, 1000000000, 1100000000);
    stamp(*v.sub, node_mode::kDirectory | 0500, 1200000000, 1300000000);
    FsNode& link = v.engine.File(v.engine.Root(), "link", 2, Script{{}, {}, {}, "f1"}, true);
    stamp(link, node_mode::kSymlink | 0777, 1400000000, 1500000000);
    v.engine.attributes[v.f1->number] = {{{"color", "blue"}, {"empty", ""}}, ""};
    v.engine.attributes[v.f2->number] = {{{std::string(300, 'n'), "too long a name for any destination"}}, ""};
    NullProgress progress;
    const std::string out = v.dir.File("out");
    std::vector<ItemFailure> failures;
    SaveTally tally;
    ASSERT_TRUE(SaveNode(v.engine, v.engine.Root(), out, progress, 0, nullptr, &failures, &tally, workers.get()));
    EXPECT_TRUE(failures.empty());

    struct stat st {};
    ASSERT_EQ(::stat((out + "/f1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(st.st_atime, 1000000000);
    EXPECT_EQ(st.st_mtime, 1100000000);
    // The folder's times are set after the files made in it.
    ASSERT_EQ(::stat((out + "/sub").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0500u);
    EXPECT_EQ(st.st_mtime, 1300000000);
    EXPECT_EQ(ReadFile(out + "/sub/f3"), "third");
    ASSERT_EQ(::lstat((out + "/link").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1500000000);
    // Nodes without permission bits (FAT, NTFS) get the ordinary ones of a new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_EQ(::stat((out + "/f2").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u & ~mask);

    char value[16] = {};
    const ssize_t n = ::getxattr((out + "/f1").c_str(), "user.color", value, sizeof value);
    if (n < 0 && errno == ENOTSUP) {
      EXPECT_EQ(tally.attributesRefused, 2u);  // this destination keeps none
    } else {
      EXPECT_EQ(std::string(value, std::max<ssize_t>(n, 0)), "blue");
      EXPECT_EQ(::getxattr((out + "/f1").c_str(), "user.empty", value, sizeof value), 0);
      EXPECT_EQ(tally.attributesRefused, 1u);
    }
    EXPECT_EQ(tally.attributesReason, std::strerror(ERANGE));
    EXPECT_EQ(ReadFile(out + "/f2"), "second");
  }
}

// A file's permission bits are given at its creation where the creation mask and the
// folder let them through, and set afterwards where they do not: the result is the node's
// bits either way. A default ACL on the destination decides a new file's bits instead of the
// mask.
TEST(SaveNode, PermissionsHoldWhateverTheMaskAndTheDefaultAcl) {
  // A default ACL of user::rw-, group::---, other::---: files made below get no more than 0600.
  const auto aclEntry = [](uint16_t tag, uint16_t perm) {
    const uint32_t id = 0xFFFFFFFF;
    std::string e(8, '\0');
    std::memcpy(e.data(), &tag, 2);
    std::memcpy(e.data() + 2, &perm, 2);
    std::memcpy(e.data() + 4, &id, 4);
    return e;
  };
  const std::string defaultAcl =
      std::string("\x02\0\0\0", 4) + aclEntry(0x01, 6) + aclEntry(0x04, 0) + aclEntry(0x20, 0);
  const struct {
    mode_t mask;
    bool acl;
    uint16_t permissions;
  } cases[] = {{0, false, 0640}, {022, false, 0664}, {077, false, 0755},
               {0, false, 0},    {0, false, 0444},   {0, true, 0644}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mask << " " << c.acl << " " << c.permissions);
    SmallVolume v;
    v.f2->mode = static_cast<uint16_t>(node_mode::kRegular | c.permissions);
    const std::string out = v.dir.File("out");
    ASSERT_TRUE(CreateDirectoryPath(out));
    if (c.acl && ::setxattr(out.c_str(), "system.posix_acl_default", defaultAcl.data(), defaultAcl.size(), 0) != 0) {
      GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    }
    NullProgress progress;
    const mode_t before = ::umask(c.mask);
    const bool saved = SaveNode(v.engine, *v.f2, out, progress, 0, nullptr, nullptr, nullptr);
    ::umask(before);
    ASSERT_TRUE(saved);
    struct stat st {};
    ASSERT_EQ(::stat((out + "/f2").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.permissions);
    EXPECT_EQ(ReadFile(out + "/f2"), "second");
  }
}

// Attributes the engine could read only in part: the item is written whole with those it
// read, and listed as damaged with the reason (a folder too); the save is not whole.
TEST(SaveNode, AttributesReadOnlyInPartListTheItemAsDamaged) {
  SmallVolume v;
  v.engine.attributes[v.f1->number] = {{{"color", "blue"}}, "attribute block 2 is unreadable"};
  v.engine.attributes[v.sub->number] = {{}, "attribute block 0 is not mapped"};
  NullProgress progress;
  const std::string out = v.dir.File("out");
  std::vector<ItemFailure> failures;
  SaveTally tally;
  EXPECT_FALSE(SaveNode(v.engine, v.engine.Root(), out, progress, 0, nullptr, &failures, &tally));
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(tally.files, 3u);
  EXPECT_EQ(ReadFile(out + "/f1"), std::string(2500, 'a'));
  std::map<std::string, std::pair<uint64_t, std::string>> damaged;
  for (const DamagedFile& d : tally.damaged) damaged[d.path] = {d.unreadableBytes, d.unreadableAttributes};
  EXPECT_EQ(damaged, (std::map<std::string, std::pair<uint64_t, std::string>>{
                         {out + "/f1", {0, "attribute block 2 is unreadable"}},
                         {out + "/sub", {0, "attribute block 0 is not mapped"}}}));
  char value[8] = {};
  const ssize_t n = ::getxattr((out + "/f1").c_str(), "user.color", value, sizeof value);
  if (n >= 0 || errno != ENOTSUP) {
    EXPECT_EQ(std::string(value, std::max<ssize_t>(n, 0)), "blue");
  }
}

// With workers the walk hands the files on: two are read at the same time (each read waits
// for the other to begin), and the result is the one the walk alone makes.
TEST(SaveNode, TheWalkHandsFilesToTheWorkers) {
  SmallVolume v;
  std::mutex m;
  std::condition_variable cv;
  int reading = 0;
  bool overlapped = false;
  const auto meet = [&] {
    std::unique_lock lock(m);
    ++reading;
    cv.notify_all();
    overlapped = cv.wait_for(lock, std::chrono::seconds(10), [&] { return reading >= 2; }) || overlapped;
  };
  v.engine.beforeRead[v.f1->number] = meet;
  v.engine.beforeRead[v.f2->number] = meet;
  FileWorkers workers(3);
  NullProgress progress;
  std::vector<ItemFailure> failures;
  SaveTally tally;
  ASSERT_TRUE(
      SaveNode(v.engine, v.engine.Root(), v.dir.File("out"), progress, 0, nullptr, &failures, &tally, &workers));
  EXPECT_TRUE(overlapped);
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(tally.files, 3u);
  EXPECT_EQ(tally.folders, 1u);
  EXPECT_EQ(tally.bytes, 2511u);
  EXPECT_EQ(ReadFile(v.dir.File("out/f1")), std::string(2500, 'a'));
  EXPECT_EQ(ReadFile(v.dir.File("out/f2")), "second");
  EXPECT_EQ(ReadFile(v.dir.File("out/sub/f3")), "third");
  EXPECT_EQ(v.engine.operationsEnded, 1);
}

// The names of one file (one number, a link count of 2): the first is copied, the second made a
// hard link of that copy, across the jobs of one save; on another file system, where no hard
// link can reach the copy, the name is copied; without a table every name is a copy.
TEST(SaveNode, FurtherNamesOfAFileAreHardLinksOfTheFirstCopyOrCopies) {
  TempDir dir;
  ScriptedEngine engine;
  FsNode& a = engine.File(engine.Root(), "a.txt", 5, Bytes("hello"));
  a.linkCount = 2;
  FsNode& sub = engine.Folder(engine.Root(), "sub");
  FsNode& b = Add(sub, "b.txt", node_type::kFile, a.number, 5);
  b.linkCount = 2;
  NullProgress progress;
  HardLinks links;
  const std::string out = dir.File("out");
  std::vector<ItemFailure> failures;
  SaveTally tally;
  ASSERT_TRUE(SaveNode(engine, a, out, progress, 0, nullptr, &failures, &tally, nullptr, &links));
  ASSERT_TRUE(SaveNode(engine, sub, out, progress, 0, nullptr, &failures, &tally, nullptr, &links));
  EXPECT_TRUE(failures.empty());
  struct stat first {
  }, second{};
  ASSERT_EQ(::lstat((out + "/a.txt").c_str(), &first), 0);
  ASSERT_EQ(::lstat((out + "/sub/b.txt").c_str(), &second), 0);
  EXPECT_EQ(first.st_ino, second.st_ino);
  EXPECT_EQ(first.st_nlink, 2u);
  EXPECT_EQ(tally.files, 2u);
  EXPECT_EQ(tally.bytes, 10u);

  // A name taken at the destination: the link gets the next name of the sequence.
  ASSERT_TRUE(SaveNode(engine, sub, out, progress, 0, nullptr, &failures, &tally, nullptr, &links));
  ASSERT_EQ(::lstat((out + "/sub/b.txt0.txt").c_str(), &second), 0);
  EXPECT_EQ(first.st_ino, second.st_ino);

  const std::string copies = dir.File("copies");
  ASSERT_TRUE(SaveNode(engine, engine.Root(), copies, progress, 0, nullptr, &failures));
  ASSERT_EQ(::lstat((copies + "/a.txt").c_str(), &first), 0);
  ASSERT_EQ(::lstat((copies + "/sub/b.txt").c_str(), &second), 0);
  EXPECT_NE(first.st_ino, second.st_ino);
  EXPECT_EQ(ReadFile(copies + "/sub/b.txt"), "hello");

  const std::string other = dir.File("other");
  fs::create_directories(other);
  if (geteuid() != 0 || ::mount("tmpfs", other.c_str(), "tmpfs", 0, "size=1m") != 0) return;
  const bool saved = SaveNode(engine, sub, other, progress, 0, nullptr, &failures, nullptr, nullptr, &links);
  const std::string copied = ReadFile(other + "/sub/b.txt");
  const bool regular = fs::is_regular_file(fs::symlink_status(other + "/sub/b.txt"));
  ::umount(other.c_str());
  EXPECT_TRUE(saved);
  EXPECT_TRUE(regular);
  EXPECT_EQ(copied, "hello");
  EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace vellumar::test
