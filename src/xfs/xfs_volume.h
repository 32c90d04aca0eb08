// The XFS engine object: superblock, address conversions, the open sequence that builds the
// directory tree, and the lost-file scan. All reads go through one VolumeView, whatever holds
// the volume (a partition, a region, an LVM2 logical volume, a dynamic volume).
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/byte_view.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/volume_view.h"
#include "fs/fs_node.h"
#include "xfs/block_sweep.h"
#include "xfs/extent.h"
#include "xfs/inode_map.h"
#include "xfs/repeat_limit.h"
#include "xfs/superblock.h"

namespace vellumar {

// True when candidate is node or one of its ancestors.
inline bool IsAncestorOrSelf(const FsNode* candidate, const FsNode* node) {
  for (; node != nullptr; node = node->parent) {
    if (node == candidate) return true;
  }
  return false;
}

// The data of a deleted file as the deleted-file scan found it: the extents whose blocks are
// free now (split where a part is in use), and the logical block ranges [first, end) that
// are not the file's any more (in use by another, outside the volume).
struct XfsDeletedData {
  std::vector<XfsExtent> extents;
  std::vector<std::pair<uint64_t, uint64_t>> lost;
};

class CXfsVolume {
 public:
  // Messages go nowhere.
  CXfsVolume();
  // Messages go to messages, which must outlive the volume (and be thread-safe when several
  // saves run at once).
  explicit CXfsVolume(Messages& messages);
  CXfsVolume(const CXfsVolume&) = delete;
  CXfsVolume& operator=(const CXfsVolume&) = delete;

  XfsSuperblock superblock;
  uint8_t superblockUsable = 1;          // 0 after an open found no superblock: the scan refuses
  bool primarySuperblock = false;        // the open used the primary superblock (not a copy)
  FsNode rootNode;                       // named ".", type folder
  InodeMap inodeMap;                     // every inode attached to the tree
  std::vector<XfsDeletedData> deletedData;  // of the deleted file nodes, at node.handle − 1
  XfsSweepSettings sweepSettings;           // how the scans read the volume
  // Inodes the tree reached through a directory block whose checksum failed: the name and the
  // number there are not trusted, so no delivery of such a file is called whole.
  std::set<uint64_t> untrustedNames;

  // File-system block number to its byte offset in the volume.
  bool BlockToOffset(uint64_t block, uint64_t& offset) const;
  // Inode number to the byte offset of its inode (inodeSize bytes) in the volume.
  bool InodeToOffset(uint64_t inode, uint64_t& offset) const;
  // Reads inodeSize bytes of an inode; false when the number is out of range.
  bool ReadInodeBytes(const VolumeView& view, uint64_t inode, std::vector<std::byte>& out) const;

  // Secondary-superblock search (the seven probes, then a sweep of the volume); on success
  // superblock holds the copy's geometry and a checked root inode number.
  bool SearchSuperblock(const VolumeView& view, Progress& progress);

  // Reads the superblock (or a copy), the root inode and the whole directory tree. False,
  // with the reason reported, when no superblock is found or the root is no readable folder.
  bool OpenVolume(const VolumeView& view, Progress& progress);

  // Reads the root inode into out; the reason when it is no folder that can be read (a number
  // outside the volume, no inode there, another type), empty when it is one.
  MessageText ReadRootInode(const VolumeView& view, std::vector<std::byte>& out) const;

  // Fills node from the inode bytes and, for a folder, reads every folder below it.
  bool ReadInode(const VolumeView& view, ByteView inode, uint64_t inodeNumber, FsNode& node, Progress& progress);

  // The lost-file scan: rebuilds the tree from every directory block of the volume, then
  // attaches the inodes in use that no directory reaches (SweepLostInodes). It starts from
  // what the root reaches: treeIsRootWalk says the tree is just that (an open that has just
  // ended, unstopped and untouched), which is then not walked again.
  bool ScanVolume(const VolumeView& view, Progress& progress, bool treeIsRootWalk = false);
  // Attaches the entries of one directory block (its whole directory-block size).
  bool ScanDirBlock(const VolumeView& view, ByteView block, FsNode& defaultParent, Progress& progress);

  // Sizes inodeMap for the inodes in use the superblock counts, as far as the volume can hold
  // them (a damaged count does not claim the memory of billions).
  void ReserveInodeMap(const VolumeView& view);
  // Why the bytes of a live file are not to be trusted although they can be read: its inode
  // fails its checksum, or the directory block that named it did; empty when they are.
  std::string Distrust(ByteView inode, uint64_t number) const;
  // The second half of that, for a deleted file too: the block that gave its name failed.
  std::string DistrustName(uint64_t number) const;

  // The node of an inode in the tree, or nullptr.
  FsNode* FindNode(uint64_t inode) const;

  // Repeats of one text within an operation are counted and reported once, when the open,
  // the scan or the save ends (FlushMessages).
  Messages& messages() const { return messages_; }
  void FlushMessages() const { messages_.Flush(); }

  // Flushes the counted repeats when the operation it lives in ends, however it ends; scopes
  // inside it (an open that a scan runs first) flush nothing of their own.
  class MessageScope {
   public:
    explicit MessageScope(const CXfsVolume& volume) : volume_(volume) { ++volume_.messageScopes_; }
    ~MessageScope() {
      if (--volume_.messageScopes_ == 0) volume_.FlushMessages();
    }
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

   private:
    const CXfsVolume& volume_;
  };

 private:
  // Empties the tree and walks it again from the root inode.
  void WalkFromRoot(const VolumeView& view, Progress& progress);

  mutable RepeatLimitedMessages messages_;
  mutable int messageScopes_ = 0;  // MessageScope objects alive
};

}  // namespace vellumar
