// Damaged volumes made with xfs_db -x: a zeroed primary superblock, a folder cut off from its
// parent, entries that point at their own ancestors, a group count far past the volume's end.
#include <gtest/gtest.h>

#include <sstream>

#include "support/engine_read.h"
#include "support/fault_device.h"
#include "xfs/xfs_engine.h"
#include "xfs_test_image.h"

namespace vellumar::test {
namespace {

void XfsDb(const std::string& image, const std::vector<std::string>& commands) {
  std::vector<std::string> argv{"xfs_db", "-x"};
  for (const auto& c : commands) argv.insert(argv.end(), {"-c", c});
  argv.push_back(image);
  const ToolResult r = RunTool(argv);
  ASSERT_EQ(r.status, 0) << r.err;
  // xfs_db reports a refused write or a bad argument on its output and still exits 0.
  ASSERT_EQ(r.out.find("rror"), std::string::npos) << r.out;
  ASSERT_EQ(r.out.find("invalid"), std::string::npos) << r.out;
}

// The xfs_db field path of the short-form entry called name in a directory inode.
std::string ShortformEntryField(const std::string& image, uint64_t inode, const std::string& name) {
  const ToolResult r = RunTool({"xfs_db", "-r", "-c", "inode " + std::to_string(inode), "-c", "print", image});
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const std::string needle = ".name = \"" + name + "\"";
    const auto at = line.find(needle);
    if (at != std::string::npos) return line.substr(0, at);
  }
  ADD_FAILURE() << "no entry " << name << " in inode " << inode;
  return {};
}

std::vector<TreeItem> LostTree() {
  std::vector<TreeItem> items{{"keep.txt", 'f', "kept"},
                              {"lostdir", 'd', ""},
                              {"lostdir/inner", 'd', ""},
                              {"lostdir/inner/deep.txt", 'f', "deep in the lost folder"}};
  for (int i = 0; i < 60; ++i) {
    items.push_back({"lostdir/file" + std::to_string(i), 'f', std::string(100 + i, static_cast<char>('a' + i % 26))});
  }
  return items;
}

// The flag of the last range begun: 1 after the primary superblock, 0 after a copy.
class RangeFlag : public NullProgress {
 public:
  void BeginRange(uint64_t, uint64_t f) override { flag = static_cast<int>(f); }
  int flag = -1;
};

struct Opened {
  OpenImage image;
  RecordingMessages messages;
  RangeFlag progress;
  std::unique_ptr<XfsEngine> engine;
  CXfsVolume* volume = nullptr;  // the engine's
  bool ok = false;
};

std::unique_ptr<Opened> Open(const std::string& path) {
  auto o = std::make_unique<Opened>();
  o->image = OpenImageFile(path);
  o->engine = std::make_unique<XfsEngine>(*o->image.view, o->messages);
  o->volume = &o->engine->Volume();
  o->ok = o->engine->Build(ScanKind::kOpen, o->progress);
  return o;
}

std::vector<std::string> Paths(const FsNode& root) {
  std::vector<std::string> out;
  for (const auto& [p, n] : TreePaths(root)) out.push_back(p);
  return out;
}

struct SecondaryCase {
  const char* name;
  std::vector<std::string> options;
  bool dropRootFromCopies;
  int rootFiles = 0;  // files added to the root: enough of them make it a block directory
};

class XfsSecondarySuperblock : public ::testing::TestWithParam<SecondaryCase> {};

TEST_P(XfsSecondarySuperblock, OpensThroughACopyWithTheSameTree) {
  if (!HaveTool("mkfs.xfs") || !HaveTool("xfs_db")) GTEST_SKIP();
  TempDir dir;
  auto items = LostTree();
  for (int i = 0; i < GetParam().rootFiles; ++i) items.push_back({"root-file-" + std::to_string(i), 'f', "r"});
  const std::string image = MakeXfsImage(dir, "s", items, GetParam().options, 300ull << 20);
  auto before = Open(image);
  ASSERT_TRUE(before->ok);
  EXPECT_EQ(before->progress.flag, 1);
  const uint64_t root = before->volume->superblock.rootInode;
  const uint32_t agcount = before->volume->superblock.agcount;
  std::vector<std::string> damage{"sb 0", "write -d magicnum 0"};
  if (GetParam().dropRootFromCopies) {
    for (uint32_t g = 1; g < agcount; ++g)
      damage.insert(damage.end(), {"sb " + std::to_string(g), "write -d rootino 0"});
  }
  XfsDb(image, damage);

  auto after = Open(image);
  ASSERT_TRUE(after->ok);
  EXPECT_FALSE(after->volume->primarySuperblock);
  EXPECT_EQ(after->progress.flag, 0);
  EXPECT_TRUE(after->messages.Saw("超级块信息获取开错误,搜索超级块。"));
  EXPECT_EQ(after->volume->superblock.rootInode, root);
  EXPECT_EQ(Paths(after->volume->rootNode), Paths(before->volume->rootNode));
  EXPECT_EQ(DeliverTree(*after->engine, after->volume->rootNode).at("lostdir/inner/deep.txt").bytes,
            "deep in the lost folder");
}

INSTANTIATE_TEST_SUITE_P(
    Copies, XfsSecondarySuperblock,
    ::testing::Values(SecondaryCase{"v5_ag4", {"-d", "agcount=4"}, false},
                      SecondaryCase{"v5_ag8", {"-d", "agcount=8"}, false},
                      SecondaryCase{"v5_ag16", {"-d", "agcount=16"}, false},
                      SecondaryCase{"v4_ag16", {"-m", "crc=0", "-d", "agcount=16"}, false},
                      SecondaryCase{"v5_ag8_root_from_group0", {"-d", "agcount=8"}, true},
                      SecondaryCase{
                          "v4_ag4_root_from_group0", {"-m", "crc=0", "-b", "size=1024", "-d", "agcount=4"}, true},
                      SecondaryCase{"v5_block_root_from_group0", {"-b", "size=1024", "-d", "agcount=4"}, true, 100},
                      SecondaryCase{"v4_leaf_root_from_group0", {"-m", "crc=0", "-b", "size=1024"}, true, 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XfsSecondarySuperblock, NoCopyAnywhereFailsTheOpen) {
  std::vector<std::byte> bytes(64 * 512);
  MemoryDevice device(bytes);
  auto view = OpenRangeView(device, 0, device.Size());
  RecordingMessages messages;
  CXfsVolume volume(messages);
  NullProgress progress;
  EXPECT_FALSE(volume.OpenVolume(*view, progress));
  EXPECT_EQ(volume.superblockUsable, 0);
  EXPECT_TRUE(messages.Saw("没有找到超级块。"));
  EXPECT_FALSE(volume.ScanVolume(*view, progress));
}

class XfsLostFolder : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(XfsLostFolder, ScanFindsTheFolderCutOffFromItsParent) {
  if (!HaveTool("mkfs.xfs") || !HaveTool("xfs_db")) GTEST_SKIP();
  TempDir dir;
  const auto items = LostTree();
  const std::string image = MakeXfsImage(dir, "l", items, GetParam());
  const auto before = Open(image);
  const uint64_t root = before->volume->superblock.rootInode;
  const uint64_t lost = TreePaths(before->volume->rootNode).at("lostdir")->number;
  XfsDb(image,
        {"inode " + std::to_string(root), "write " + ShortformEntryField(image, root, "lostdir") + ".inumber.i4 0"});
  // No entry names the folder any more: the inode sweep attaches it under its parent by number.
  const std::string found = "目录" + std::to_string(lost) + "/";

  auto o = Open(image);
  ASSERT_TRUE(o->ok);
  EXPECT_EQ(Paths(o->volume->rootNode), std::vector<std::string>{"keep.txt"});

  NullProgress progress;
  ASSERT_TRUE(o->volume->ScanVolume(*o->image.view, progress));
  const auto tree = TreePaths(o->volume->rootNode);
  EXPECT_TRUE(tree.count("keep.txt"));
  EXPECT_TRUE(tree.count(found + "inner/deep.txt"));
  for (int i = 0; i < 60; ++i) EXPECT_TRUE(tree.count(found + "file" + std::to_string(i))) << i;
  const auto delivered = DeliverTree(*o->engine, o->volume->rootNode);
  for (const TreeItem& item : items) {
    if (item.kind != 'f' || item.path.rfind("lostdir/", 0) != 0) continue;
    EXPECT_EQ(delivered.at(found + item.path.substr(8)).bytes, item.bytes) << item.path;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, XfsLostFolder,
                         ::testing::Values(std::vector<std::string>{"-m", "crc=0", "-n", "ftype=0"},
                                           std::vector<std::string>{"-b", "size=1024"},
                                           // Directory blocks of eight file-system blocks.
                                           std::vector<std::string>{"-b", "size=1024", "-n", "size=8192"}));

// The byte offset of a directory's data block in the volume, by xfs_db.
uint64_t DataBlockOffset(const std::string& image, uint64_t inode, int extent) {
  const ToolResult bmap = RunTool({"xfs_db", "-r", "-c", "inode " + std::to_string(inode), "-c", "bmap", image});
  std::istringstream lines(bmap.out);
  std::string line;
  for (int i = 0; i <= extent; ++i) std::getline(lines, line);
  unsigned long long offset = 0, block = 0;
  EXPECT_EQ(std::sscanf(line.c_str(), "data offset %llu startblock %llu", &offset, &block), 2) << bmap.out;
  const ToolResult byte = RunTool({"xfs_db", "-r", "-c", "convert fsb " + std::to_string(block) + " byte", image});
  return std::stoull(byte.out.substr(byte.out.find('(') + 1));
}

std::vector<TreeItem> BigFolder(const std::string& prefix) {
  std::vector<TreeItem> items{{"big", 'd', ""}};
  for (int i = 0; i < 300; ++i) items.push_back({"big/" + prefix + std::to_string(i), 'f', prefix});
  return items;
}

// A data block that the folder's extent map no longer reaches: on v5 its owner names the
// folder, which is in the tree, so the entries go back under it; v4 blocks name no owner, and
// a block without "." and ".." goes under the root.
TEST(XfsLostScanOwner, UnreachableDataBlockReturnsUnderItsOwnerOnV5) {
  if (!HaveTool("mkfs.xfs") || !HaveTool("xfs_db")) GTEST_SKIP();
  for (const bool v5 : {true, false}) {
    TempDir dir;
    const std::string image = MakeXfsImage(dir, "o", BigFolder("entry-with-a-long-name-"),
                                           v5 ? std::vector<std::string>{} : std::vector<std::string>{"-m", "crc=0"});
    const uint64_t big = TreePaths(Open(image)->volume->rootNode).at("big")->number;
    // Moving the third data block's extent into the leaf space hides it from the open.
    XfsDb(image, {"inode " + std::to_string(big), "write u" + std::string(v5 ? "3" : "") + ".bmx[2].startoff 9000000"});
    auto o = Open(image);
    const auto opened = TreePaths(o->volume->rootNode);
    const std::size_t reachable = opened.size();
    ASSERT_LT(reachable, 301u);
    NullProgress progress;
    ASSERT_TRUE(o->volume->ScanVolume(*o->image.view, progress));
    const auto scanned = TreePaths(o->volume->rootNode);
    std::size_t underBig = 0, underRoot = 0;
    for (const auto& [path, node] : scanned) {
      if (path.rfind("big/", 0) == 0)
        ++underBig;
      else if (path != "big")
        ++underRoot;
    }
    EXPECT_EQ(underBig + underRoot, 300u) << v5;
    EXPECT_EQ(underRoot, v5 ? 0u : 300u - (reachable - 1)) << v5;
  }
}

// A directory block of another file system left on the disk (v5 blocks carry their file
// system's uuid) is passed over; the same bytes with this volume's uuid are taken.
TEST(XfsLostScanOwner, BlocksOfAnEarlierFileSystemAreSkipped) {
  if (!HaveTool("mkfs.xfs") || !HaveTool("xfs_db")) GTEST_SKIP();
  TempDir dir;
  const std::string image = MakeXfsImage(dir, "a", {{"keep.txt", 'f', "kept"}}, {});
  const std::string earlier = MakeXfsImage(dir, "b", BigFolder("earlier-"), {});
  const uint64_t big = TreePaths(Open(earlier)->volume->rootNode).at("big")->number;
  const std::string block = ReadFile(earlier).substr(DataBlockOffset(earlier, big, 1), 4096);
  ASSERT_EQ(block.substr(0, 4), "XDD3");
  const uint64_t freeSpace = 60ull << 20;  // in the last group of the 64 MiB volume, free
  WriteAt(image, freeSpace, block);

  auto names = [&](const std::string& path) {
    auto o = Open(path);
    NullProgress progress;
    EXPECT_TRUE(o->volume->ScanVolume(*o->image.view, progress));
    std::size_t found = 0;
    for (const auto& [p, n] : TreePaths(o->volume->rootNode)) found += n->name.starts_with("earlier-");
    return found;
  };
  EXPECT_EQ(names(image), 0u);
  WriteAt(image, freeSpace + 24, ReadFile(image).substr(32, 16));  // this volume's uuid
  EXPECT_GT(names(image), 0u);
}

// The scan reads the volume in chunks of a few MiB: a stale directory block of two file-system
// blocks gives the same entries wherever it lies, across a chunk's end or inside one.
TEST(XfsLostScanOwner, ADirectoryBlockAcrossAReadChunkIsWhole) {
  if (!HaveTool("mkfs.xfs") || !HaveTool("xfs_db")) GTEST_SKIP();
  TempDir dir;
  const std::vector<std::string> options{"-n", "size=8192"};
  const std::string earlier = MakeXfsImage(dir, "b", BigFolder("earlier-"), options);
  const uint64_t big = TreePaths(Open(earlier)->volume->rootNode).at("big")->number;
  const std::string block = ReadFile(earlier).substr(DataBlockOffset(earlier, big, 0), 8192);
  ASSERT_EQ(block.substr(0, 4), "XDD3");
  auto found = [&](uint64_t at) {
    const std::string image = MakeXfsImage(dir, "a" + std::to_string(at), {{"keep.txt", 'f', "kept"}}, options);
    WriteAt(image, at, block);
    WriteAt(image, at + 24, ReadFile(image).substr(32, 16));  // this volume's uuid
    auto o = Open(image);
    NullProgress progress;
    EXPECT_TRUE(o->volume->ScanVolume(*o->image.view, progress));
    std::size_t names = 0;
    for (const auto& [p, n] : TreePaths(o->volume->rootNode)) names += n->name.starts_with("earlier-");
    return names;
  };
  const std::size_t inside = found((4ull << 20) + 8192);
  EXPECT_GT(inside, 100u);
  EXPECT_EQ(found((8ull << 20) - 4096), inside);
}

// Stale copies of a directory block whose first entry names an impossible inode: the scan
// reports the damage, but once with a count, not once per block.
TEST(XfsLostScanMessages, RepeatedDamageIsReportedOnceWithACount) {
  if (!HaveTool("mkfs.xfs") || !HaveTool("xfs_db")) GTEST_SKIP();
  TempDir dir;
  auto items = BigFolder("stale-");
  items.push_back({"keep.txt", 'f', "kept"});
  const std::string image = MakeXfsImage(dir, "m", items, {});
  const uint64_t big = TreePaths(Open(image)->volume->rootNode).at("big")->number;
  std::string block = ReadFile(image).substr(DataBlockOffset(image, big, 1), 4096);
  ASSERT_EQ(block.substr(0, 4), "XDD3");
  block.replace(64, 8, std::string(8, '\0'));  // first entry: inode 0, in a group's header block
  constexpr int kCopies = 1000;
  std::string copies;
  for (int i = 0; i < kCopies; ++i) copies += block;
  WriteAt(image, 52ull << 20, copies);  // free space of the last group

  auto o = Open(image);
  NullProgress progress;
  ASSERT_TRUE(o->volume->ScanVolume(*o->image.view, progress));
  EXPECT_EQ(o->messages.texts,
            (std::vector<std::string>{"XD2B中，inode id 错误！", "XD2B中，inode id 错误！ (共 1000 次)"}));
  EXPECT_TRUE(TreePaths(o->volume->rootNode).count("keep.txt"));
  // The counts start again with the next operation.
  o->messages.texts.clear();
  ASSERT_TRUE(o->volume->ScanVolume(*o->image.view, progress));
  EXPECT_EQ(o->messages.texts.size(), 2u);
}

// Entries whose inodes were zeroed: the open lists every other file and says, once with a
// count, that entries were left out, rather than leaving them out silently.
TEST(XfsLostScanMessages, EntriesWhoseInodesAreGoneAreReportedNotHidden) {
  if (!HaveTool("mkfs.xfs") || !HaveTool("xfs_db")) GTEST_SKIP();
  TempDir dir;
  std::vector<TreeItem> items;
  for (int i = 0; i < 40; ++i) items.push_back({"f" + std::to_string(i), 'f', "content " + std::to_string(i)});
  const std::string image = MakeXfsImage(dir, "m", items, {});
  const auto sound = Open(image);
  const auto paths = TreePaths(sound->volume->rootNode);
  for (const char* gone : {"f3", "f17"}) {
    uint64_t offset = 0;
    ASSERT_TRUE(sound->volume->InodeToOffset(paths.at(gone)->number, offset));
    WriteAt(image, offset, std::string(sound->volume->superblock.inodeSize, '\0'));
  }

  const auto o = Open(image);
  ASSERT_TRUE(o->ok);
  const auto after = TreePaths(o->volume->rootNode);
  EXPECT_EQ(after.size(), paths.size() - 2);
  EXPECT_FALSE(after.contains("f3"));
  EXPECT_TRUE(after.contains("f4"));
  EXPECT_EQ(o->messages.texts, (std::vector<std::string>{"目录项所指的 inode 无法读取，该项未列出！",
                                                          "目录项所指的 inode 无法读取，该项未列出！ (共 2 次)"}));
}

// A primary superblock whose group count claims millions of groups (the volume holds four):
// the lost-file and deleted-file sweeps read the groups inside the volume only, and find
// what they find on the sound volume.
TEST(XfsHostileGeometry, GroupsPastTheEndOfTheVolumeAreNotSwept) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP();
  TempDir dir;
  const std::string image = MakeXfsImage(dir, "g", LostTree(), {"-m", "crc=0", "-d", "agcount=4"});
  const auto sound = Open(image);
  ASSERT_TRUE(sound->ok);
  ASSERT_TRUE(sound->engine->Build(ScanKind::kLost, sound->progress));
  const std::vector<std::string> paths = Paths(sound->volume->rootNode);
  WriteAt(image, 88, std::string("\x00\x80\x00\x00", 4));  // sb_agcount: 8,388,608

  const OpenImage opened = OpenImageFile(image);
  const FaultDevice counted(*opened.device, {});
  const auto view = OpenRangeView(counted, 0, counted.Size());
  RecordingMessages messages;
  XfsEngine engine(*view, messages);
  NullProgress progress;
  ASSERT_TRUE(engine.Build(ScanKind::kOpen, progress));
  ASSERT_EQ(engine.Volume().superblock.agcount, 8388608u);
  for (const ScanKind scan : {ScanKind::kLost, ScanKind::kDeleted}) {
    ASSERT_TRUE(engine.Build(scan, progress));
    EXPECT_EQ(Paths(engine.Volume().rootNode), paths);
  }
  EXPECT_LT(counted.Reads(), 100000u);
}

// A lost data block whose entries name the folder that owns it and the root: attached under
// that folder they would close cycles, so they are skipped; the sound entries return.
TEST(XfsHostileEntries, ScannedEntriesNamingTheirFolderOrItsAncestorsAreSkipped) {
  if (!HaveTool("mkfs.xfs") || !HaveTool("xfs_db")) GTEST_SKIP();
  TempDir dir;
  const std::string image = MakeXfsImage(dir, "h", BigFolder("entry-with-a-long-name-"), {});
  auto before = Open(image);
  const uint64_t root = before->volume->superblock.rootInode;
  const uint64_t big = TreePaths(before->volume->rootNode).at("big")->number;
  const uint64_t hidden = DataBlockOffset(image, big, 2);
  std::string block = ReadFile(image).substr(hidden, 4096);
  ASSERT_EQ(block.substr(0, 4), "XDD3");
  // Entries 2 and 3 of the block (the names are of one length, so every entry is as long).
  const std::size_t entry = 64, size = (11 + std::string("entry-with-a-long-name-000").size() + 1 + 7) / 8 * 8;
  auto be64 = [](uint64_t v) {
    std::string out(8, '\0');
    for (int i = 7; i >= 0; --i, v >>= 8) out[i] = static_cast<char>(v & 0xFF);
    return out;
  };
  WriteAt(image, hidden + entry + size, be64(big));
  WriteAt(image, hidden + entry + 2 * size, be64(root));
  XfsDb(image, {"inode " + std::to_string(big), "write u3.bmx[2].startoff 9000000"});

  auto o = Open(image);
  NullProgress progress;
  ASSERT_TRUE(o->volume->ScanVolume(*o->image.view, progress));
  std::size_t underBig = 0;
  for (const auto& [path, node] : TreePaths(o->volume->rootNode)) {
    EXPECT_TRUE(node->number != root && (node->number != big || path == "big")) << path;
    underBig += path.rfind("big/", 0) == 0;
  }
  EXPECT_EQ(underBig, 298u);
}

// A realtime file's extents address the realtime device: with such a device in the geometry
// (sb_rblocks) the file is refused instead of written from the data device's blocks; the flag
// on a volume without one is damage, and the data is read as usual.
TEST(XfsReadRealtime, RealtimeFilesAreRefusedWhereTheirDataIsElsewhere) {
  if (!HaveTool("mkfs.xfs") || !HaveTool("xfs_db")) GTEST_SKIP();
  TempDir dir;
  const std::string image = MakeXfsImage(dir, "r", {{"rt.bin", 'f', std::string(9000, 'r')}, {"plain", 'f', "p"}}, {});
  const uint64_t rt = TreePaths(Open(image)->volume->rootNode).at("rt.bin")->number;
  XfsDb(image, {"inode " + std::to_string(rt), "write -d core.realtime 1"});
  for (const bool rtDevice : {false, true}) {
    if (rtDevice) XfsDb(image, {"sb 0", "write -d rblocks 4096"});
    auto o = Open(image);
    ASSERT_TRUE(o->ok);
    const auto delivered = DeliverTree(*o->engine, o->volume->rootNode);
    EXPECT_EQ(delivered.at("plain").bytes, "p");
    const DeliveredNode& file = delivered.at("rt.bin");
    EXPECT_EQ(file.result.ok, !rtDevice);
    if (rtDevice) {
      EXPECT_EQ(file.result.reason, "data on the realtime device");
      EXPECT_EQ(file.deliveredBytes, 0u);
    } else {
      EXPECT_EQ(file.bytes, std::string(9000, 'r'));
    }
  }
}

// A file's inode whose checksum fails after a change: its bytes are still delivered, and
// called untrusted; its neighbours in the same cluster are not.
TEST(XfsInodeChecksum, AFileWhoseInodeFailsItsChecksumIsDeliveredAsDamaged) {
  if (!HaveTool("mkfs.xfs") || !HaveTool("xfs_db")) GTEST_SKIP();
  TempDir dir;
  const std::string image = MakeXfsImage(dir, "c", {{"bad.bin", 'f', std::string(9000, 'b')}, {"good", 'f', "g"}}, {});
  const uint64_t bad = TreePaths(Open(image)->volume->rootNode).at("bad.bin")->number;
  XfsDb(image, {"inode " + std::to_string(bad), "write -c core.gen 77"});
  auto o = Open(image);
  ASSERT_TRUE(o->ok);
  const auto delivered = DeliverTree(*o->engine, o->volume->rootNode);
  EXPECT_EQ(delivered.at("good").bytes, "g");
  EXPECT_EQ(delivered.at("good").result.damage, "");
  const DeliveredNode& file = delivered.at("bad.bin");
  EXPECT_TRUE(file.result.ok);
  EXPECT_EQ(file.bytes, std::string(9000, 'b'));
  EXPECT_EQ(file.result.damage, "inode checksum mismatch");
}

TEST(XfsHostileEntries, EntriesNamingTheirAncestorsAreIgnored) {
  if (!HaveTool("mkfs.xfs") || !HaveTool("xfs_db")) GTEST_SKIP();
  TempDir dir;
  const std::string image = MakeXfsImage(
      dir, "c", {{"a", 'd', ""}, {"a/b", 'd', ""}, {"a/b/x", 'f', "x"}, {"a/b/c", 'd', ""}, {"a/b/c/y", 'f', "y"}}, {});
  auto before = Open(image);
  const auto tree = TreePaths(before->volume->rootNode);
  const uint64_t a = tree.at("a")->number, b = tree.at("a/b")->number;
  // In b: "c" names a (the parent's parent), "x" names b itself.
  XfsDb(image, {"inode " + std::to_string(b),
                "write " + ShortformEntryField(image, b, "c") + ".inumber.i4 " + std::to_string(a),
                "write " + ShortformEntryField(image, b, "x") + ".inumber.i4 " + std::to_string(b)});
  auto o = Open(image);
  ASSERT_TRUE(o->ok);
  EXPECT_EQ(Paths(o->volume->rootNode), (std::vector<std::string>{"a", "a/b"}));
}

}  // namespace
}  // namespace vellumar::test
