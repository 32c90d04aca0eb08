// The directory tree: ReadInode fills a node from its inode and walks every folder below it
// depth-first with an explicit stack (deep trees do not use the call stack).
#include <optional>

#include "xfs/dir_read.h"
#include "xfs/inode.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

class XfsTreeBuilder {
 public:
  XfsTreeBuilder(CXfsVolume& volume, const VolumeView& view, Progress& progress)
      : volume_(volume), view_(view), progress_(progress) {}

  bool Run(ByteView inode, uint64_t inodeNumber, XfsNode& node) {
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
  static void RemoveNode(CXfsVolume& volume, XfsNode& node) {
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
    XfsNode* dir = nullptr;
    std::vector<XfsDirEntry> entries;
    std::size_t next = 0;
  };

  // A directory inode met again elsewhere moves at most this often; past that it keeps its
  // place, so that a volume whose folders list each other cannot make the walk explode.
  static constexpr unsigned kMaxMoves = 16;

  static void EraseFromMap(CXfsVolume& volume, XfsNode& root) {
    std::vector<XfsNode*> pending{&root};
    while (!pending.empty()) {
      XfsNode* n = pending.back();
      pending.pop_back();
      const auto it = volume.inodeMap.find(n->inodeNumber);
      if (it != volume.inodeMap.end() && it->second == n) volume.inodeMap.erase(it);
      for (XfsNode& c : n->children) pending.push_back(&c);
    }
  }

  bool FillNode(ByteView bytes, uint64_t inodeNumber, XfsNode& node, std::optional<Frame>& frame) {
    progress_.Step();
    const auto inode = DecodeInode(bytes, volume_.superblock);
    if (!inode) return false;
    node.mode = inode->mode;
    node.bigTime = inode->bigTime;
    node.accessTime = inode->accessTime;
    node.modifyTime = inode->modifyTime;
    node.changeTime = inode->changeTime;
    node.size = inode->size;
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

  void AddEntry(XfsNode* dir, const XfsDirEntry& entry) {
    uint64_t offset = 0;
    if (!volume_.InodeToOffset(entry.inode, offset)) return;
    if (XfsNode* old = volume_.FindNode(entry.inode)) {
      // Met before: the inode moves under the folder being read, unless it is the root, this
      // folder or one of its ancestors (a cycle).
      if (old->parent == nullptr || IsAncestorOrSelf(old, dir)) return;
      if (old->IsFolder() && ++moves_[entry.inode] > kMaxMoves) return;
      RemoveNode(volume_, *old);
    }
    XfsNode& child = dir->children.emplace_back();
    child.name = entry.name;
    child.inodeNumber = entry.inode;
    child.parent = dir;
    std::optional<Frame> frame;
    if (!FillNode(CachedInode(offset), entry.inode, child, frame)) {
      dir->children.pop_back();
      return;
    }
    volume_.inodeMap.emplace(entry.inode, &child);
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

bool CXfsVolume::ReadInode(const VolumeView& view, ByteView inode, uint64_t inodeNumber, XfsNode& node,
                           Progress& progress) {
  XfsTreeBuilder builder(*this, view, progress);
  return builder.Run(inode, inodeNumber, node);
}

}  // namespace vellumar
