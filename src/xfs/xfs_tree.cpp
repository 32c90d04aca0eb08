// The directory tree: ReadInode fills a node from its inode and walks every folder below it
// depth-first with an explicit stack (deep trees do not use the call stack). The inodes of a
// large folder's entries are read and decoded ahead on workers, a window at a time; the nodes
// are made here, in the same order whatever the thread count.
#include <algorithm>
#include <memory>
#include <optional>

#include "xfs/dir_read.h"
#include "xfs/inode.h"
#include "xfs/inode_prefetch.h"
#include "xfs/inode_window.h"
#include "xfs/metadata_crc.h"
#include "xfs/ordered_work.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

constexpr const char* kUnreadableEntryInode = "目录项所指的 inode 无法读取，该项未列出！";

class XfsTreeBuilder {
 public:
  XfsTreeBuilder(CXfsVolume& volume, const VolumeView& view, Progress& progress)
      : volume_(volume), view_(view), progress_(progress) {
    const XfsSweepSettings& settings = volume.sweepSettings;
    threads_ = settings.threads == 0 ? SweepThreads() : settings.threads;
    folderWindow_ = std::max<std::size_t>(1, settings.folderWindow);
  }

  bool Run(ByteView inode, uint64_t inodeNumber, FsNode& node) {
    std::optional<Frame> frame;
    if (!FillNode(PrepareInode(inode, volume_.superblock), inode, inodeNumber, node, frame)) return false;
    if (frame) Push(std::move(*frame));
    while (!stack_.empty() && !progress_.StopRequested()) {
      Frame& top = stack_.back();
      if (top.next == top.entries.size()) {
        stack_.pop_back();
        continue;
      }
      const std::optional<PreparedInode> ready = Prefetched(top);
      AddEntry(top.dir, top.entries[top.next++], ready ? &*ready : nullptr);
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
    // Of a folder read ahead: the window holding entry `next` and the one after it.
    std::shared_ptr<InodePrefetch::Window> current;
    std::shared_ptr<InodePrefetch::Window> ahead;
    std::size_t currentFirst = 0;
  };

  void Push(Frame frame) {
    if (threads_ > 1 && frame.entries.size() >= folderWindow_) {
      // The workers start with the first folder large enough to need them.
      if (!prefetch_) prefetch_ = std::make_unique<InodePrefetch>(volume_, view_, threads_);
      frame.ahead = StartWindow(frame, 0);
    }
    stack_.push_back(std::move(frame));
  }

  std::shared_ptr<InodePrefetch::Window> StartWindow(const Frame& frame, std::size_t first) {
    if (first >= frame.entries.size()) return nullptr;
    std::vector<uint64_t> numbers;
    const std::size_t end = std::min(frame.entries.size(), first + folderWindow_);
    numbers.reserve(end - first);
    for (std::size_t i = first; i < end; ++i) numbers.push_back(frame.entries[i].inode);
    return prefetch_->Start(std::move(numbers));
  }

  // The prepared inode of the frame's next entry, when its folder is read ahead.
  std::optional<PreparedInode> Prefetched(Frame& frame) {
    if (!frame.current && !frame.ahead) return std::nullopt;
    const std::size_t i = frame.next;
    if (!frame.current || i >= frame.currentFirst + folderWindow_) {
      // Entering the next window: it was started one window early; start the one after it.
      frame.current = std::move(frame.ahead);
      frame.currentFirst = i;
      frame.ahead = StartWindow(frame, i + folderWindow_);
    }
    return frame.current->Wait()[i - frame.currentFirst];
  }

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

  // bytes: the inode's own, needed only when it is a directory.
  bool FillNode(const PreparedInode& inode, ByteView bytes, uint64_t inodeNumber, FsNode& node,
                std::optional<Frame>& frame) {
    progress_.Step();
    if (!inode.decoded) return false;
    // Kept: the delivery checks the inode again and calls its file damaged.
    if (!inode.crcSound) volume_.messages().Show(MessageKind::kError, "error", xfs_crc_message::kInode);
    node.mode = inode.mode;
    node.accessTime = inode.accessTime;
    node.modifyTime = inode.modifyTime;
    node.changeTime = inode.changeTime;
    node.size = inode.size;
    node.linkCount = std::max<uint32_t>(1, inode.linkCount);
    node.handle = inode.fileHandle;
    const uint16_t type = inode.mode & xfs_mode::kTypeMask;
    switch (type) {
      case xfs_mode::kDirectory: node.SetNodeType(node_type::kFolder); break;
      case xfs_mode::kRegular:
      case xfs_mode::kSymlink: node.SetNodeType(node_type::kFile); break;
      default: node.SetNodeType(node_type::kUnknown); return true;
    }
    if (type != xfs_mode::kDirectory) return true;
    const auto decoded = DecodeInode(bytes, volume_.superblock);
    if (!decoded) return false;
    Frame f;
    f.dir = &node;
    if (!ReadDirectoryEntries(volume_, view_, *decoded, inodeNumber, f.entries, progress_)) return false;
    frame = std::move(f);
    return true;
  }

  void AddEntry(FsNode* dir, const XfsDirEntry& entry, const PreparedInode* ready) {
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
    const PreparedInode inode = ready ? *ready : PrepareInode(CachedInode(offset), volume_.superblock);
    const bool folder = (inode.mode & xfs_mode::kTypeMask) == xfs_mode::kDirectory;
    if (!FillNode(inode, folder ? CachedInode(offset) : ByteView(), entry.inode, child, frame)) {
      dir->children.pop_back();
      // Said, not hidden: an entry whose inode is gone leaves a file the tree cannot offer.
      if (!inode.decoded) volume_.messages().Show(MessageKind::kWarning, "error", kUnreadableEntryInode);
      return;
    }
    volume_.inodeMap.Insert(&child);
    if (entry.damagedBlock) volume_.untrustedNames.insert(entry.inode);
    if (frame) Push(std::move(*frame));
  }

  ByteView CachedInode(uint64_t offset) { return inodes_.At(view_, offset, volume_.superblock.inodeSize); }

  CXfsVolume& volume_;
  const VolumeView& view_;
  Progress& progress_;
  unsigned threads_ = 1;
  std::size_t folderWindow_ = 1;
  std::unique_ptr<InodePrefetch> prefetch_;  // made for the first large folder
  std::vector<Frame> stack_;
  std::map<uint64_t, unsigned> moves_;
  InodeWindow inodes_;
};

bool CXfsVolume::ReadInode(const VolumeView& view, ByteView inode, uint64_t inodeNumber, FsNode& node,
                           Progress& progress) {
  XfsTreeBuilder builder(*this, view, progress);
  return builder.Run(inode, inodeNumber, node);
}

}  // namespace vellumar
