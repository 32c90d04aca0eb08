// A small XFS geometry for fuzzing engine parts over in-memory bytes: 1 KiB blocks, 256-byte
// inodes, 2 groups of 64 blocks. The first input byte picks v4 (even) or v5 (odd) rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "core/block_device.h"
#include "core/progress.h"
#include "core/volume_view.h"
#include "xfs/xfs_engine.h"
#include "xfs/xfs_volume.h"

namespace vellumar::fuzz {

inline void SmallGeometry(CXfsVolume& volume, bool v5, bool ftype, uint8_t dirblklog) {
  XfsSuperblock& sb = volume.superblock;
  sb.blockSize = 1024;
  sb.blockLog = 10;
  sb.inodeSize = 256;
  sb.inodeLog = 8;
  sb.inodesPerBlock = 4;
  sb.inopblog = 2;
  sb.agblocks = 64;
  sb.agblklog = 6;
  sb.agcount = 2;
  sb.dataBlocks = 128;
  sb.dirblklog = dirblklog;
  sb.versionNum = v5 ? 0xB4B5 : 0xB4A4;
  sb.featuresIncompat = v5 && ftype ? 0x1 : 0;
  sb.features2 = !v5 && ftype ? 0x200 : 0;
  sb.rootInode = 4 << 2;  // block 4 of group 0, index 0
}

// Aborts unless every delivered and unreadable range lies below the size, in increasing order.
class CheckingSink : public ByteSink {
 public:
  explicit CheckingSink(uint64_t size) : size_(size) {}
  bool Write(uint64_t offset, std::span<const std::byte> data) override {
    Check(offset, data.size());
    return true;
  }
  void Unreadable(uint64_t offset, uint64_t length) override {
    Check(offset, length);
    unreadable += length;
  }
  uint64_t unreadable = 0;

 private:
  void Check(uint64_t offset, uint64_t length) {
    if (length == 0 || offset < end_ || offset + length > size_ || offset + length < offset) std::abort();
    end_ = offset + length;
  }
  uint64_t size_;
  uint64_t end_ = 0;
};

inline std::vector<std::byte> Bytes(const uint8_t* data, size_t size) {
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  return std::vector<std::byte>(bytes, bytes + size);
}

// An XFS engine over bytes with the small geometry (no ftype, directory blocks of one block);
// File() is its first inode (16, in block 4) as a file node of a size.
struct SmallXfsEngine {
  SmallXfsEngine(std::vector<std::byte> bytes, bool v5, Messages& messages)
      : device(std::move(bytes)), view(OpenRangeView(device, 0, device.Size())), engine(*view, messages) {
    SmallGeometry(engine.Volume(), v5, false, 0);
  }
  static FsNode File(uint64_t size = 0) {
    FsNode node;
    node.SetNodeType(node_type::kFile);
    node.number = 16;
    node.size = size;
    return node;
  }
  // The node the tree makes of that inode, into node; false when it makes none.
  bool TreeNode(FsNode& node) {
    std::vector<std::byte> inode;
    NullProgress progress;
    node = File();
    return engine.Volume().ReadInodeBytes(*view, node.number, inode) &&
           engine.Volume().ReadInode(*view, ByteView(inode), node.number, node, progress);
  }

  MemoryDevice device;
  std::unique_ptr<VolumeView> view;
  XfsEngine engine;
};

}  // namespace vellumar::fuzz
