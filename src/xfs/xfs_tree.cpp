// The directory tree: ReadInode fills a node from its inode and walks every folder below it
// depth-first with an explicit stack (deep trees do not use the call stack).
#include <algorithm>
#include <optional>

#include "xfs/dir_read.h"
#include "xfs/inode.h"
#include "xfs/metadata_crc.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

class XfsTreeBuilder {
 public:
  XfsTreeBuilder(CXfsVolume& volume, const VolumeView& view, Progress& progress)
      : volume_(volume), view_(view), progress_(progress) {}

  bool Run(ByteView inode, uint64_t inodeNumber, FsNode& node) {
    std::optional<Frame> frame;
    if (!FillNode(inode, inodeNumber, node, frame)) return false;
    if (frame) stack_.push_back(std::move(*frame));
    while (!stack_.empty() && !progress_.StopRequested()) {
      Frame& top = stack_.back();
      if (top.next == top.entries.size()) {
        stack_.pop_back();
        continue;
      }
      AddEntry(top.dir, top.entries[top.next++]);
    }
    stack_.clear();
    return true;
  }

  // Removes a node and its subtree from its parent's list and their numbers from inodeMap.
  static void RemoveNode(CXfsVolume& volume, FsNode& node) {
    EraseFromMap(volume, node);
    auto& siblings = node.parent->children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
      if (&*it == &node) {
        siblings.erase(it);
        return;
      }
    }
  }

 private:
  struct Frame {
    FsNode* dir = nullptr;
    std::vector<XfsDirEntry> entries;
    std::size_t next = 0;
  };

  // A directory inode met again elsewhere moves at most this often; past that it keeps its
  // place, so that a volume whose folders list each other cannot make the walk explode.
  static constexpr unsigned kMaxMoves = 16;

  static void EraseFromMap(CXfsVolume& volume, FsNode& root) {
    std::vector<FsNode*> pending{&root};
    while (!pending.empty()) {
      FsNode* n = pending.back();
      pending.pop_back();
      volume.inodeMap.EraseNode(n);
      for (FsNode& c : n->children) pending.push_back(&c);
    }
  }

  bool FillNode(ByteView bytes, uint64_t inodeNumber, FsNode& node, std::optional<Frame>& frame) {
    progress_.Step();
    const auto inode = DecodeInode(bytes, volume_.superblock);
    if (!inode) return false;
    // Kept: the delivery checks the inode again and calls its file damaged.
    if (!InodeCrcSound(bytes, volume_.superblock)) {
      volume_.messages().Show(MessageKind::kError, "error", xfs_crc_message::kInode);
    }
    node.mode = inode->mode;
    node.accessTime = XfsTimeSeconds(inode->accessTime, inode->bigTime);
    node.modifyTime = XfsTimeSeconds(inode->modifyTime, inode->bigTime);
    node.changeTime = XfsTimeSeconds(inode->changeTime, inode->bigTime);
    node.size = inode->size;
    node.linkCount = std::max<uint32_t>(1, inode->linkCount);
    switch (inode->Type()) {
      case xfs_mode::kDirectory: node.SetNodeType(node_type::kFolder); break;
      case xfs_mode::kRegular:
      case xfs_mode::kSymlink: node.SetNodeType(node_type::kFile); break;
      default: node.SetNodeType(node_type::kUnknown); return true;
    }
    if (inode->Type() != xfs_mode::kDirectory) return true;
    Frame f;
    f.dir = &node;
    if (!ReadDirectoryEntries(volume_, view_, *inode, inodeNumber, f.entries, progress_)) return false;
    frame = std::move(f);
    return true;
  }

  void AddEntry(FsNode* dir, const XfsDirEntry& entry) {
    uint64_t offset = 0;
    if (!volume_.InodeToOffset(entry.inode, offset)) return;
    FsNode* old = volume_.FindNode(entry.inode);
    if (old && (old->IsFolder() || old->linkCount <= 1)) {
      // A folder, or a file of one name, met before (a scan places what it finds first) moves
      // under the folder being read, unless it is the root, this folder or one of its
      // ancestors (a cycle).
      if (old->parent == nullptr || IsAncestorOrSelf(old, dir)) return;
      if (old->IsFolder() && ++moves_[entry.inode] > kMaxMoves) return;
      RemoveNode(volume_, *old);
    }
    // A file of several names met again is a further name of it (a hard link): it gets a node
    // of its own, and the map keeps the first.
    FsNode& child = dir->children.emplace_back();
    child.name = entry.name;
    child.number = entry.inode;
    child.parent = dir;
    std::optional<Frame> frame;
    if (!FillNode(CachedInode(offset), entry.inode, child, frame)) {
      dir->children.pop_back();
      return;
    }
    volume_.inodeMap.Insert(&child);
    if (entry.damagedBlock) volume_.untrustedNames.insert(entry.inode);
    if (frame) stack_.push_back(std::move(*frame));
  }

  // The inode at a volume offset, read with its neighbours: the entries of a folder mostly
  // name inodes of the same chunks, so one read serves many of them.
  ByteView CachedInode(uint64_t offset) {
    const uint64_t base = offset - offset % kInodeWindow;
    if (base != windowBase_) {
      window_.resize(kInodeWindow);
      view_.Read(base, window_);
      windowBase_ = base;
    }
    return ByteView(window_.data() + (offset - base), volume_.superblock.inodeSize);
  }

  // A multiple of every inode size, so that no inode straddles two windows.
  static constexpr uint64_t kInodeWindow = 64 * 1024;

  CXfsVolume& volume_;
  const VolumeView& view_;
  Progress& progress_;
  std::vector<Frame> stack_;
  std::map<uint64_t, unsigned> moves_;
  std::vector<std::byte> window_;
  uint64_t windowBase_ = UINT64_MAX;
};

bool CXfsVolume::ReadInode(const VolumeView& view, ByteView inode, uint64_t inodeNumber, FsNode& node,
                           Progress& progress) {
  XfsTreeBuilder builder(*this, view, progress);
  return builder.Run(inode, inodeNumber, node);
}

}  // namespace vellumar
