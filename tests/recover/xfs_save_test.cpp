// The save engine on volumes made by mkfs.xfs from protofiles: hostile names patched into the
// image, the room test against a small tmpfs, and a batch whose files match byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "browse/node_path.h"
#include "recover/checked_items.h"
#include "recover/file_workers.h"
#include "recover/node_writer.h"
#include "recover/room_test.h"
#include "recover/save_operations.h"
#include "support/fault_device.h"
#include "support/run_tool.h"
#include "support/small_tmpfs.h"
#include "xfs/xfs_engine.h"
#include "xfs/xfs_test_image.h"

namespace vellumar::test {
namespace {

namespace fs = std::filesystem;

// Every path below root, with a file's bytes ("<dir>" for folders).
std::map<std::string, std::string> Listing(const fs::path& root, const fs::path& skip = {}) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (!skip.empty() && it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string rel = fs::relative(it->path(), root).string();
    out[rel] = it->is_directory() ? "<dir>" : ReadFile(it->path().string());
  }
  return out;
}

struct OpenedVolume {
  OpenImage image;
  RecordingMessages messages;
  std::unique_ptr<XfsEngine> engine;
  CXfsVolume* volume = nullptr;  // the engine's
  std::shared_ptr<FsNodeWriter> writer;
};

std::unique_ptr<OpenedVolume> Open(const std::string& path) {
  auto v = std::make_unique<OpenedVolume>();
  v->image = OpenImageFile(path);
  if (!v->image.view) return nullptr;
  v->engine = std::make_unique<XfsEngine>(*v->image.view, v->messages);
  v->volume = &v->engine->Volume();
  NullProgress progress;
  if (!v->engine->Build(ScanKind::kOpen, progress)) return nullptr;
  v->writer = std::make_shared<FsNodeWriter>(*v->engine);
  return v;
}

// Replaces the name bytes of one short-form directory entry (namelen, offset u16, name) of a
// top-level folder with another name of the same length. Only the folder's own inode is
// searched: a short name's bytes may stand anywhere else in the image (uuids, times).
void PatchShortFormName(const std::string& image, const std::string& folder, const std::string& from,
                        const std::string& to) {
  ASSERT_EQ(from.size(), to.size());
  auto v = Open(image);
  ASSERT_TRUE(v);
  const FsNode* node = nullptr;
  for (const FsNode& c : v->volume->rootNode.children)
    if (c.name == folder) node = &c;
  ASSERT_TRUE(node) << "no folder " << folder;
  uint64_t begin = 0;
  ASSERT_TRUE(v->volume->InodeToOffset(node->number, begin));
  const std::string inode = ReadFile(image).substr(begin, v->volume->superblock.inodeSize);
  // The entries lie in the data fork, after the core (whose times and uuid may hold any bytes).
  const std::size_t core = static_cast<uint8_t>(inode[4]) >= 3 ? xfs_header::kInodeCoreV3 : xfs_header::kInodeCoreV2;
  std::vector<std::size_t> hits;
  for (std::size_t p = inode.find(from, core + 3); p != std::string::npos; p = inode.find(from, p + 1)) {
    if (static_cast<uint8_t>(inode[p - 3]) == from.size()) hits.push_back(p);
  }
  ASSERT_EQ(hits.size(), 1u) << "entry " << from;
  WriteAt(image, begin + hits[0], to);
}

TEST(XfsSave, HostileNamesStayInsideTheDestinationAndOverwriteNothing) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  const std::string longName(255, 'L');
  const std::string image = MakeXfsImage(dir, "hostile",
                                         {{"h", 'd', ""},
                                          {"h/K7", 'f', "dotdot-file"},
                                          {"h/J", 'f', "dot-file"},
                                          {"h/QsZ", 'f', "slash-file"},
                                          {"h2", 'd', ""},
                                          {"h2/DD", 'd', ""},
                                          {"h2/DD/inner.txt", 'f', "inner"},
                                          {"h3", 'd', ""},
                                          {"h3/" + longName, 'f', "long-name-file"}},
                                         {});
  PatchShortFormName(image, "h", "K7", "..");
  PatchShortFormName(image, "h", "J", ".");
  PatchShortFormName(image, "h", "QsZ", "Q/Z");
  PatchShortFormName(image, "h2", "DD", "..");
  const std::string invalid(255, '\xff');
  PatchShortFormName(image, "h3", longName, invalid);

  auto v = Open(image);
  ASSERT_TRUE(v);
  // The engine keeps the raw names.
  std::set<std::string> names;
  for (const auto& [path, node] : TreePaths(v->volume->rootNode)) names.insert(node->name.str());
  for (const std::string& n : {std::string(".."), std::string("."), std::string("Q/Z"), invalid})
    EXPECT_TRUE(names.count(n)) << "name not read: " << n;

  // The destination sits two levels down, so that a climb of one or two levels would show.
  const fs::path out = dir.path() / "a" / "out";
  fs::create_directories(out / "h");
  std::ofstream(out / "h" / "$") << "keep";
  const auto before = Listing(dir.path(), out);

  SaveScheduler scheduler;
  NullProgress progress;
  RecordingMessages messages;
  SaveJob job = MakeSaveJob(&v->volume->rootNode, v->writer, out.string(), "/");
  ASSERT_EQ(SaveSelected(scheduler, std::move(job), progress, messages), SaveStart::kStarted);
  scheduler.WaitSingle();

  EXPECT_EQ(Listing(dir.path(), out), before) << "something was written outside the destination";
  const std::map<std::string, std::string> expected{
      {"h", "<dir>"},          {"h/$", "keep"},  // was there before: not overwritten
      {"h/$0", "dot-file"},    {"h/$$", "dotdot-file"},
      {"h/Q$Z", "slash-file"}, {"h2", "<dir>"},
      {"h2/$$", "<dir>"},      {"h2/$$/inner.txt", "inner"},
      {"h3", "<dir>"},         {"h3/" + invalid, "long-name-file"},
  };
  EXPECT_EQ(Listing(out), expected);
  const SaveTotals totals = scheduler.SingleTotals();
  EXPECT_EQ(totals.saved.files, 5u);
  EXPECT_TRUE(totals.failures.empty());
}

TEST(XfsSave, RoomTestRefusesASaveLargerThanTheDestinationsFreeSpace) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  const std::string big(6u << 20, 'b');
  const std::string small(100000, 's');
  const std::string image =
      MakeXfsImage(dir, "room", {{"big", 'd', ""}, {"big/six.bin", 'f', big}, {"small.bin", 'f', small}}, {});
  SmallTmpfs tmpfs(dir.path() / "mnt");
  if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  auto v = Open(image);
  ASSERT_TRUE(v);
  const auto paths = TreePaths(v->volume->rootNode);
  const FsNode* folder = paths.at("big");
  const FsNode* file = paths.at("small.bin");
  ASSERT_TRUE(folder && file);
  const std::string destination = (dir.path() / "mnt" / "out").string();

  SaveScheduler scheduler;
  NullProgress progress;
  RecordingMessages messages;
  EXPECT_EQ(SaveSelected(scheduler, MakeSaveJob(folder, v->writer, destination, "/big"), progress, messages),
            SaveStart::kNoRoom);
  EXPECT_TRUE(messages.Saw("即将保存 6.0 MB,磁盘空间不够！"));
  std::vector<SaveJob> batch;
  batch.push_back(MakeSaveJob(folder, v->writer, destination, "/big"));
  batch.push_back(MakeSaveJob(file, v->writer, destination, "/small.bin"));
  EXPECT_EQ(SaveChecked(scheduler, std::move(batch), 10, progress, messages), SaveStart::kNoRoom);
  EXPECT_TRUE(messages.Saw("目标盘剩余空间不足，请重新选择盘!"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "mnt"));

  // What fits is written.
  ASSERT_EQ(SaveSelected(scheduler, MakeSaveJob(file, v->writer, destination, "/small.bin"), progress, messages),
            SaveStart::kStarted);
  scheduler.WaitSingle();
  EXPECT_EQ(ReadFile(destination + "/small.bin"), small);
}

// A total equal to the free space: the single save is refused, the batch is accepted and
// fits. A job that will be skipped (its source not opened) adds nothing to the total.
TEST(XfsSave, RoomTestAtExactlyTheFreeSpace) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  std::string four(4u << 20, 'f');
  for (std::size_t i = 0; i < four.size(); i += 4096) four[i] = static_cast<char>(i >> 12);
  const std::string image = MakeXfsImage(dir, "exact", {{"four.bin", 'f', four}, {"more.bin", 'f', "more"}}, {});
  SmallTmpfs tmpfs(dir.path() / "mnt");
  if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string destination = (dir.path() / "mnt" / "out").string();
  ASSERT_EQ(AvailableBytes(destination), std::optional<uint64_t>(four.size()));
  auto v = Open(image);
  ASSERT_TRUE(v);
  const auto paths = TreePaths(v->volume->rootNode);
  const FsNode* file = paths.at("four.bin");
  const FsNode* more = paths.at("more.bin");

  SaveScheduler scheduler;
  NullProgress progress;
  RecordingMessages messages;
  EXPECT_EQ(SaveSelected(scheduler, MakeSaveJob(file, v->writer, destination, "/four.bin"), progress, messages),
            SaveStart::kNoRoom);
  EXPECT_TRUE(messages.Saw("即将保存 4.0 MB,磁盘空间不够！"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "mnt"));

  std::vector<SaveJob> batch;
  batch.push_back(MakeSaveJob(file, v->writer, destination, "/four.bin"));
  batch.push_back(MakeSaveJob(more, nullptr, destination, "/more.bin", "cannot open the source"));
  ASSERT_EQ(SaveChecked(scheduler, std::move(batch), 10, progress, messages), SaveStart::kStarted);
  scheduler.WaitBatch();
  const SaveTotals totals = scheduler.BatchTotals();
  EXPECT_EQ(totals.saved.files, 1u);
  EXPECT_EQ(totals.saved.bytes, four.size());
  ASSERT_EQ(totals.skipped.size(), 1u);
  EXPECT_EQ(totals.skipped[0].reason, "cannot open the source");
  EXPECT_TRUE(ReadFile(destination + "/four.bin") == four);
  EXPECT_FALSE(fs::exists(destination + "/more.bin"));
}

// A checked folder is saved as destination/folder/…, a checked file inside a partly checked
// sibling folder straight into destination, without the folder above it.
TEST(XfsSave, CheckedItemsSaveStraightIntoTheDestination) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  const std::string image = MakeXfsImage(dir, "checked",
                                         {{"whole", 'd', ""},
                                          {"whole/sub", 'd', ""},
                                          {"whole/sub/w.txt", 'f', "w"},
                                          {"part", 'd', ""},
                                          {"part/picked.txt", 'f', "picked"},
                                          {"part/left.txt", 'f', "left"}},
                                         {});
  auto v = Open(image);
  ASSERT_TRUE(v);
  const auto paths = TreePaths(v->volume->rootNode);
  const auto check = [&](const std::string& path, uint8_t state) {
    v->volume->FindNode(paths.at(path)->number)->SetCheckState(state);
  };
  check("whole", 1);
  check("part", 2);
  check("part/picked.txt", 1);
  const fs::path out = dir.path() / "out";
  std::vector<SaveJob> jobs;
  for (const FsNode* node : CollectCheckedTree(v->volume->rootNode))
    jobs.push_back(MakeSaveJob(node, v->writer, out.string(), node->name.str()));
  SaveScheduler scheduler;
  NullProgress progress;
  RecordingMessages messages;
  ASSERT_EQ(SaveChecked(scheduler, std::move(jobs), 10, progress, messages), SaveStart::kStarted);
  scheduler.WaitBatch();
  const std::map<std::string, std::string> expected{
      {"whole", "<dir>"}, {"whole/sub", "<dir>"}, {"whole/sub/w.txt", "w"}, {"picked.txt", "picked"}};
  EXPECT_EQ(Listing(out), expected);
}

// Messages that several workers of a batch may raise at once.
class SharedMessages : public Messages {
 public:
  void Show(MessageKind, const MessageText&, const MessageText& text) override {
    std::lock_guard lock(mutex_);
    texts_.push_back(text.Source());
  }
  std::vector<std::string> Texts() {
    std::lock_guard lock(mutex_);
    return texts_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

// Ten jobs at once over one file whose block-map root claims more records than its inode
// holds (patched by xfs_db in an image the kernel made): every worker reports the damage
// through the volume's messages, every job lists the file as not written, nothing is counted.
TEST(XfsSave, TenWorkersReportingDamageAtOnceCountNothingUnwritten) {
  if (!HaveTool("xfs_db") || !HaveTool("xz")) GTEST_SKIP() << "xfs_db or xz missing";
  TempDir dir;
  const std::string image = dir.File("live-v5.img");
  const std::string packed = std::string(VELLUMAR_SOURCE_DIR) + "/tests/fixtures/xfs/live-v5.img.xz";
  ASSERT_EQ(RunTool({"sh", "-c", "xz -dc \"$0\" > \"$1\"", packed, image}).status, 0);
  // /btree/every-other.bin, a file mapped by a block-map btree.
  ASSERT_EQ(RunTool({"xfs_db", "-x", "-c", "inode 65665", "-c", "write u3.bmbt.numrecs 200", image}).status, 0);

  OpenImage opened = OpenImageFile(image);
  ASSERT_TRUE(opened.view);
  SharedMessages messages;
  XfsEngine engine(*opened.view, messages);
  NullProgress progress;
  ASSERT_TRUE(engine.Build(ScanKind::kOpen, progress));
  const FsNode* file = engine.Volume().FindNode(65665);
  ASSERT_TRUE(file);
  auto writer = std::make_shared<FsNodeWriter>(engine);
  const fs::path out = dir.path() / "out";
  std::vector<SaveJob> jobs;
  for (int i = 0; i < 10; ++i) jobs.push_back(MakeSaveJob(file, writer, out.string(), "/btree/every-other.bin"));

  SaveScheduler scheduler;
  RecordingMessages refusals;
  ASSERT_EQ(SaveChecked(scheduler, std::move(jobs), 10, progress, refusals), SaveStart::kStarted);
  scheduler.WaitBatch();
  const SaveTotals totals = scheduler.BatchTotals();
  EXPECT_EQ(totals.jobsEnded, 10u);
  EXPECT_EQ(totals.saved.files, 0u);
  EXPECT_EQ(totals.saved.bytes, 0u);
  EXPECT_EQ(totals.failures.size(), 10u);
  for (const ItemFailure& f : totals.failures) EXPECT_EQ(f.reason, "unreadable block map") << f.path;
  const std::vector<std::string> texts = messages.Texts();
  EXPECT_FALSE(texts.empty());
  for (const std::string& t : texts) EXPECT_EQ(t.rfind("be_bb_numrecs 大于10！", 0), 0u) << t;
}

TEST(XfsSave, BatchOfCheckedFoldersWritesEveryFileByteExact) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  std::vector<TreeItem> items;
  std::map<std::string, std::string> contents;
  for (int f = 0; f < 12; ++f) {
    const std::string folder = "folder" + std::to_string(f);
    items.push_back({folder, 'd', ""});
    for (int i = 0; i < 3; ++i) {
      std::string bytes(static_cast<std::size_t>(5000 * (f + 1) + 7 * i), static_cast<char>('a' + f));
      bytes[0] = static_cast<char>(i);
      items.push_back({folder + "/file" + std::to_string(i), 'f', bytes});
      contents[folder + "/file" + std::to_string(i)] = bytes;
    }
  }
  const std::string image = MakeXfsImage(dir, "batch", items, {});
  auto v = Open(image);
  ASSERT_TRUE(v);
  for (FsNode& top : v->volume->rootNode.children) top.SetCheckState(1);
  const fs::path out = dir.path() / "out";

  std::vector<SaveJob> jobs;
  for (const FsNode* node : CollectCheckedTree(v->volume->rootNode))
    jobs.push_back(MakeSaveJob(node, v->writer, out.string(), node->name.str()));
  ASSERT_EQ(jobs.size(), 12u);
  class Steps : public NullProgress {
   public:
    void Step() override { ++steps; }
    std::atomic<int> steps{0};
  } progress;
  SaveScheduler scheduler;
  RecordingMessages messages;
  ASSERT_EQ(SaveChecked(scheduler, std::move(jobs), 10, progress, messages), SaveStart::kStarted);
  scheduler.WaitBatch();
  const SaveTotals totals = scheduler.BatchTotals();
  EXPECT_EQ(totals.saved.files, 36u);
  EXPECT_EQ(totals.saved.folders, 12u);
  EXPECT_TRUE(totals.failures.empty());
  for (const auto& [path, bytes] : contents) EXPECT_EQ(ReadFile((out / path).string()), bytes) << path;
  // Every file's bytes were counted; each file drops the remainder below a step.
  EXPECT_LE(progress.steps.load(), 100);
  EXPECT_GE(progress.steps.load(), 100 - 36);
}

// A file the kernel gave user and trusted attributes, times and permission bits: the saved
// copy has the user attributes (trusted ones are not read), the times and the bits.
TEST(XfsSave, AKernelWrittenFileKeepsItsAttributesTimesAndPermissions) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  const std::string image = MakeXfsImage(dir, "attrs", {}, {}, 300ull << 20);
  {
    LoopMount mount(image, dir.File("mnt"));
    if (!mount.mounted()) GTEST_SKIP() << "no loop mount on this machine";
    const std::string file = dir.File("mnt/f");
    std::ofstream(file) << "payload";
    ASSERT_EQ(::setxattr(file.c_str(), "user.color", "blue", 4, 0), 0);
    ASSERT_EQ(::setxattr(file.c_str(), "user.empty", "", 0, 0), 0);
    ASSERT_EQ(::setxattr(file.c_str(), "trusted.secret", "no", 2, 0), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
    const timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  }
  auto v = Open(image);
  ASSERT_TRUE(v);
  const FsNode* node = TreePaths(v->volume->rootNode).at("f");
  EXPECT_EQ(v->engine->UserAttributes(*node), (NodeAttributes{{{"color", "blue"}, {"empty", ""}}, ""}));

  NullProgress progress;
  SaveTally tally;
  const std::string out = dir.File("out");
  ASSERT_TRUE(SaveNode(*v->engine, *node, out, progress, 0, nullptr, nullptr, &tally));
  char value[8] = {};
  const ssize_t n = ::getxattr((out + "/f").c_str(), "user.color", value, sizeof value);
  if (n < 0 && errno == ENOTSUP) {
    EXPECT_EQ(tally.attributesRefused, 1u);
  } else {
    EXPECT_EQ(std::string(value, std::max<ssize_t>(n, 0)), "blue");
    EXPECT_EQ(tally.attributesRefused, 0u);
  }
  struct stat st {};
  ASSERT_EQ(::stat((out + "/f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(st.st_atime, 1000000000);
  EXPECT_EQ(st.st_mtime, 1100000000);
  EXPECT_EQ(ReadFile(out + "/f"), "payload");
}

// A save from a volume made by mkfs.xfs into a destination that fills up, four files copied
// at once: each output is the source byte for byte, or listed and a true beginning of it
// shorter than the source, or listed and gone.
TEST(XfsSave, AFullDestinationLeavesNoFileLookingWhole) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  std::vector<TreeItem> items;
  std::map<std::string, std::string> sources;
  // Eight small files and one whose extent is read ahead while it is written.
  for (int i = 0; i < 9; ++i) {
    std::string bytes(i == 8 ? 12u << 20 : 300000, '\0');
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>('A' + (k / 4096 + i) % 26);
    const std::string name = "f" + std::to_string(i) + ".bin";
    items.push_back({name, 'f', bytes});
    sources[name] = bytes;
  }
  const std::string image = MakeXfsImage(dir, "full", items, {});
  SmallTmpfs tmpfs(dir.path() / "mnt", "1m");
  if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  auto v = Open(image);
  ASSERT_TRUE(v);
  FileWorkers workers(4);
  NullProgress progress;
  std::vector<ItemFailure> failures;
  const std::string out = (dir.path() / "mnt").string();
  EXPECT_FALSE(SaveNode(*v->engine, v->volume->rootNode, out, progress, 0, nullptr, &failures, nullptr, &workers));
  std::map<std::string, std::string> listed;
  for (const ItemFailure& f : failures) listed[fs::path(f.path).filename().string()] = f.reason;
  EXPECT_FALSE(listed.empty());
  for (const auto& [name, bytes] : sources) {
    SCOPED_TRACE(name);
    const std::string path = out + "/" + name;
    if (!listed.count(name)) {
      EXPECT_TRUE(ReadFile(path) == bytes);
      continue;
    }
    EXPECT_NE(listed[name].find("No space left on device"), std::string::npos) << listed[name];
    if (!fs::exists(path)) continue;
    const std::string kept = ReadFile(path);
    EXPECT_LT(kept.size(), bytes.size());
    EXPECT_TRUE(kept == bytes.substr(0, kept.size()));
  }
}

// Unreadable sectors inside a large extent (read ahead while written, in a single save and
// with workers): the file is listed damaged with exactly their bytes, zeros there, every
// other byte the source's.
TEST(XfsSave, UnreadableSectorsOfALargeExtentAreCountedExactly) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  std::string big(20u << 20, '\0');
  for (std::size_t k = 0; k < big.size(); ++k) big[k] = static_cast<char>('a' + (k / 4096 * 7 + k) % 26);
  const std::string image = MakeXfsImage(dir, "large", {{"big.bin", 'f', big}}, {}, 256ull << 20);
  auto intact = Open(image);
  ASSERT_TRUE(intact);
  const FsNode* node = FindNodePath(intact->volume->rootNode, "/big.bin");
  ASSERT_TRUE(node);
  const std::optional<uint64_t> start = intact->engine->DataStart(*node);
  ASSERT_TRUE(start);
  // Whole 4 KiB blocks (the reader's unit once a read fails): one inside the third MiB, two
  // across the end of the ninth (where one read-ahead chunk ends and the next begins).
  const std::pair<uint64_t, uint64_t> faults[] = {{(2u << 20) + 8192, 4096}, {(9u << 20) - 4096, 8192}};
  FaultPlan plan;
  std::string expected = big;
  for (const auto& [at, length] : faults) {
    for (uint64_t b = at; b < at + length; b += SECTOR_SIZE) plan.errorSectors.insert((*start + b) / SECTOR_SIZE);
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(at), length, '\0');
  }
  const FaultDevice device(*intact->image.device, plan);
  const auto view = OpenRangeView(device, 0, device.Size());
  NullMessages messages;
  XfsEngine engine(*view, messages);
  NullProgress progress;
  ASSERT_TRUE(engine.Build(ScanKind::kOpen, progress));
  for (const int threads : {0, 4}) {
    SCOPED_TRACE(threads);
    const std::string out = (dir.path() / ("out" + std::to_string(threads))).string();
    std::optional<FileWorkers> workers;
    if (threads) workers.emplace(threads);
    SaveTally tally;
    EXPECT_FALSE(SaveNode(engine, engine.Root(), out, progress, 0, nullptr, nullptr, &tally,
                          workers ? &*workers : nullptr));
    workers.reset();
    ASSERT_EQ(tally.damaged.size(), 1u);
    EXPECT_EQ(tally.damaged[0].path, out + "/big.bin");
    EXPECT_EQ(tally.damaged[0].unreadableBytes, 4096u + 8192u);
    EXPECT_TRUE(ReadFile(out + "/big.bin") == expected);
  }
  EXPECT_GT(device.ErrorReads(), 0u);
}

}  // namespace
}  // namespace vellumar::test
