// Volumes filled by the kernel through a loop mount: holes, unwritten extents, btree forks of
// files and folders, hard links, deep folders. Skips where the machine cannot mount.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "support/engine_read.h"
#include "xfs/inode.h"
#include "xfs/xfs_engine.h"
#include "xfs_test_image.h"

namespace vellumar::test {
namespace {

namespace fs = std::filesystem;

struct Expected {
  char kind;
  std::string bytes;
};

void WriteFileAt(const std::string& path, off_t offset, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

void Fill(const fs::path& root) {
  std::mt19937 gen(7);
  auto random = [&](std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen());
    return s;
  };
  // Two folders growing together: their blocks interleave into btree forks.
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  for (int i = 0; i < 3000; ++i) {
    for (const char* d : {"a", "b"}) {
      std::ofstream(root / d / (std::string(150, 'n') + std::to_string(i))) << (i % 7 == 0 ? std::to_string(i) : "");
    }
    if (i % 500 == 0) ::sync();
  }
  // A file with every other block punched out: 512 extents, a btree fork and holes.
  const std::string frag = (root / "frag").string();
  WriteFileAt(frag, 0, random(4 << 20));
  {
    const int fd = ::open(frag.c_str(), O_WRONLY);
    for (off_t off = 0; off < (4 << 20); off += 8192) {
      ASSERT_EQ(::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off, 4096), 0);
    }
    ::close(fd);
  }
  // 48 MiB with every other block punched: 6,144 extents, a btree of two levels below the root.
  const std::string deepfrag = (root / "deepfrag").string();
  WriteFileAt(deepfrag, 0, random(48 << 20));
  {
    const int fd = ::open(deepfrag.c_str(), O_WRONLY);
    for (off_t off = 0; off < (48 << 20); off += 8192) {
      ASSERT_EQ(::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off, 4096), 0);
    }
    ::close(fd);
  }
  // Sparse: data at both ends of a long hole, and a size past the last block.
  const std::string sparse = (root / "sparse").string();
  WriteFileAt(sparse, 0, "head");
  WriteFileAt(sparse, 10 << 20, random(5000));
  ASSERT_EQ(::truncate(sparse.c_str(), (20 << 20) + 3), 0);
  // Preallocated: unwritten extents around written data, and beyond the size.
  const std::string prealloc = (root / "prealloc").string();
  {
    const int fd = ::open(prealloc.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::fallocate(fd, 0, 0, 1 << 20), 0);
    ASSERT_EQ(::pwrite(fd, "written", 7, 256 << 10), 7);
    ASSERT_EQ(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 1 << 20, 1 << 20), 0);
    ::close(fd);
  }
  std::ofstream(root / "h1") << "hard linked";
  fs::create_hard_link(root / "h1", root / "a" / "h2");
  fs::create_symlink("frag", root / "link");
  // A target of 1,000 bytes: remote blocks, two of them on 1 KiB blocks, each with its header.
  std::string longTarget;
  while (longTarget.size() < 1000) longTarget += "seg" + std::to_string(longTarget.size() % 10) + "/";
  fs::create_symlink(longTarget.substr(0, 1000), root / "long-link");
  fs::path deep = root;
  for (int i = 0; i < 150; ++i) deep /= "d";
  fs::create_directories(deep);
  std::ofstream(deep / "leaf.txt") << "deep";
  std::ofstream(root / "empty");
}

std::map<std::string, Expected> Manifest(const fs::path& root) {
  std::map<std::string, Expected> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = it->path().lexically_relative(root).string();
    if (it->is_symlink())
      out[rel] = {'l', fs::read_symlink(it->path()).string()};
    else if (it->is_directory())
      out[rel] = {'d', ""};
    else
      out[rel] = {'f', ReadFile(it->path().string())};
  }
  return out;
}

struct KernelLayout {
  const char* name;
  std::vector<std::string> options;
};

class XfsKernelVolume : public ::testing::TestWithParam<KernelLayout> {};

TEST_P(XfsKernelVolume, TreeAndDeliveredBytesMatchWhatTheKernelWrote) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  const std::string image = MakeXfsImage(dir, "k", {}, GetParam().options, 300ull << 20);
  std::map<std::string, Expected> manifest;
  {
    LoopMount mount(image, dir.File("mnt"));
    if (!mount.mounted()) GTEST_SKIP() << "no loop mount on this machine";
    Fill(dir.path() / "mnt");
    manifest = Manifest(dir.path() / "mnt");
  }
  OpenImage opened = OpenImageFile(image);
  RecordingMessages messages;
  XfsEngine engine(*opened.view, messages);
  NullProgress progress;
  ASSERT_TRUE(engine.Build(ScanKind::kOpen, progress));
  const CXfsVolume& volume = engine.Volume();
  EXPECT_TRUE(messages.texts.empty());

  // The forks this test is about are really there.
  auto inode = [&](const std::string& path) {
    std::vector<std::byte> bytes;
    const FsNode* node = TreePaths(volume.rootNode).at(path);
    EXPECT_TRUE(volume.ReadInodeBytes(*opened.view, node->number, bytes));
    auto decoded = DecodeInode(ByteView(bytes), volume.superblock);
    // The fork's bytes live in the local buffer: keep what the test looks at.
    return std::make_pair(decoded->format, decoded->dataFork.U16Be(0));
  };
  EXPECT_EQ(inode("a").first, xfs_format::kBtree);
  EXPECT_EQ(inode("frag").first, xfs_format::kBtree);
  EXPECT_EQ(inode("deepfrag"), std::make_pair(xfs_format::kBtree, uint16_t{2}));

  // A file with two names appears under both, one inode with its link count.
  const auto tree = TreePaths(volume.rootNode);
  ASSERT_TRUE(tree.count("h1") && tree.count("a/h2"));
  EXPECT_EQ(tree.at("h1")->number, tree.at("a/h2")->number);
  EXPECT_EQ(tree.at("h1")->linkCount, 2u);
  EXPECT_EQ(tree.at("a/h2")->linkCount, 2u);
  for (const auto& [p, n] : tree) EXPECT_TRUE(manifest.count(p)) << "extra: " << p;
  for (const auto& [p, e] : manifest) ASSERT_TRUE(tree.count(p)) << "missing: " << p;
  for (const auto& [p, e] : manifest) {
    if (e.kind != 'd') {
      EXPECT_EQ(tree.at(p)->size, e.bytes.size()) << p;
    }
  }

  const auto delivered = DeliverTree(engine, volume.rootNode);
  for (const auto& [p, e] : manifest) {
    if (e.kind == 'd') continue;
    const DeliveredNode& d = delivered.at(p);
    EXPECT_TRUE(d.result.ok) << p << ": " << d.result.reason;
    EXPECT_EQ(d.result.unreadableBytes, 0u) << p;
    EXPECT_EQ(d.bytes, e.bytes) << p;
  }
  // Holes stay holes: of the sparse file's 20 MiB only a few blocks are delivered.
  EXPECT_LT(delivered.at("sparse").deliveredBytes, 1u << 20);
}

// This kernel mounts v5 only; v4 volumes filled by a kernel are the committed fixtures.
INSTANTIATE_TEST_SUITE_P(Layouts, XfsKernelVolume,
                         ::testing::Values(KernelLayout{"v5_4k_i512_ag4", {}},
                                           KernelLayout{"v5_1k_dir8k_ag8",
                                                        {"-b", "size=1024", "-n", "size=8192", "-d", "agcount=8"}},
                                           KernelLayout{"v5_i2048_ag16", {"-i", "size=2048", "-d", "agcount=16"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar::test
