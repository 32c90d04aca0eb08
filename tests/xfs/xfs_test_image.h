// Small XFS images for the engine's tests: mkfs.xfs on a file, populated by a protofile (no
// mount needed), or by the kernel through a loop mount where the machine allows it.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/block_device.h"
#include "core/messages.h"
#include "core/volume_view.h"
#include "fs/fs_node.h"
#include "support/node_tree.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vellumar::test {

// One item of a test tree: a path below the root ("a/b.txt"), its kind and its bytes (a
// file's content, a link's target).
struct TreeItem {
  std::string path;
  char kind = 'f';  // 'f' file, 'd' folder, 'l' symbolic link
  std::string bytes;
};

struct OpenImage {
  std::string path;
  std::unique_ptr<BlockDevice> device;
  std::unique_ptr<VolumeView> view;
};

inline OpenImage OpenImageFile(const std::string& path) {
  OpenImage image;
  image.path = path;
  auto opened = OpenReadOnly(path);
  image.device = std::move(opened.device);
  if (image.device) image.view = OpenRangeView(*image.device, 0, image.device->Size());
  return image;
}

// mkfs.xfs accepts small volumes only with these set.
inline void AllowSmallXfs() {
  setenv("TEST_DIR", "1", 1);
  setenv("TEST_DEV", "1", 1);
  setenv("QA_CHECK_FS", "1", 1);
}

// Makes an image of the given size with mkfs.xfs options and the items as its protofile.
inline std::string MakeXfsImage(const TempDir& dir, const std::string& name, const std::vector<TreeItem>& items,
                                const std::vector<std::string>& options, unsigned long long bytes = 64ull << 20) {
  AllowSmallXfs();
  namespace fs = std::filesystem;
  const fs::path sources = dir.path() / (name + ".src");
  fs::create_directories(sources);
  // Folder path → its items, so that the protofile lists each folder's contents in place.
  std::map<std::string, std::vector<const TreeItem*>> byFolder;
  for (const TreeItem& item : items) {
    const auto slash = item.path.rfind('/');
    byFolder[slash == std::string::npos ? "" : item.path.substr(0, slash)].push_back(&item);
  }
  std::string proto = "image\n0 0\nd--755 0 0\n";
  int counter = 0;
  std::function<void(const std::string&, int)> listFolder = [&](const std::string& folder, int depth) {
    for (const TreeItem* item : byFolder[folder]) {
      const std::string base =
          item->path.substr(item->path.rfind('/') == std::string::npos ? 0 : item->path.rfind('/') + 1);
      const std::string indent(depth, ' ');
      if (item->kind == 'd') {
        proto += indent + base + " d--755 0 0\n";
        listFolder(item->path, depth + 1);
        proto += indent + "$\n";
      } else if (item->kind == 'l') {
        proto += indent + base + " l--777 0 0 " + item->bytes + "\n";
      } else {
        const std::string source = (sources / std::to_string(counter++)).string();
        std::ofstream(source, std::ios::binary) << item->bytes;
        proto += indent + base + " ---644 0 0 " + source + "\n";
      }
    }
  };
  listFolder("", 1);
  proto += "$\n";
  const std::string protoPath = (dir.path() / (name + ".proto")).string();
  std::ofstream(protoPath) << proto;
  const std::string image = dir.File(name + ".img");
  MakeSparseFile(image, bytes);
  std::vector<std::string> argv{"mkfs.xfs", "-q", "-f"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-p", protoPath, image});
  const ToolResult r = RunTool(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  return image;
}

// Runs `xfs_db -r` with the commands on an image; its output.
inline std::string XfsDb(const std::string& image, const std::vector<std::string>& commands) {
  std::vector<std::string> argv{"xfs_db", "-r"};
  for (const std::string& c : commands) argv.insert(argv.end(), {"-c", c});
  argv.push_back(image);
  const ToolResult r = RunTool(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// One extent of an inode's fork as xfs_db's bmap prints it: its first logical block, the byte
// offset of its first block in the image, its length in bytes.
struct XfsDbExtent {
  uint64_t logicalBlock = 0, byteOffset = 0, bytes = 0;
};

// The extents of the data fork (or the attribute fork) of an inode, as xfs_db maps them.
inline std::vector<XfsDbExtent> XfsDbExtents(const std::string& image, uint64_t inode, bool attrFork = false) {
  unsigned long long agblocks = 0, blocksize = 0;
  std::sscanf(XfsDb(image, {"sb 0", "p agblocks blocksize"}).c_str(), "agblocks = %llu blocksize = %llu", &agblocks,
              &blocksize);
  std::vector<XfsDbExtent> extents;
  std::istringstream lines(XfsDb(image, {"inode " + std::to_string(inode), attrFork ? "bmap -a" : "bmap -d"}));
  const std::string format = std::string(attrFork ? "attr" : "data") + " offset %llu startblock %llu (%llu/%llu) count %llu";
  for (std::string line; std::getline(lines, line);) {
    unsigned long long logical = 0, start = 0, ag = 0, agbno = 0, count = 0;
    if (std::sscanf(line.c_str(), format.c_str(), &logical, &start, &ag, &agbno, &count) == 5) {
      extents.push_back({logical, (ag * agblocks + agbno) * blocksize, count * blocksize});
    }
  }
  return extents;
}

// Loop-mounts an image for the kernel to fill; empty when this machine cannot.
class LoopMount {
 public:
  LoopMount(const std::string& image, const std::string& point) : point_(point) {
    if (geteuid() != 0) return;
    std::filesystem::create_directories(point);
    mounted_ = RunTool({"mount", "-o", "loop", image, point}).status == 0;
  }
  ~LoopMount() { Unmount(); }
  bool mounted() const { return mounted_; }
  void Unmount() {
    if (mounted_) RunTool({"umount", point_});
    mounted_ = false;
  }

 private:
  std::string point_;
  bool mounted_ = false;
};

// Records what the engine reports.
class RecordingMessages : public Messages {
 public:
  void Show(MessageKind, const MessageText&, const MessageText& text) override { texts.push_back(text.Source()); }
  bool Saw(std::string_view text) const {
    for (const auto& t : texts)
      if (t == text) return true;
    return false;
  }
  std::vector<std::string> texts;
};

}  // namespace vellumar::test
