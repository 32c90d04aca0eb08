// The node tree of a FAT volume: the root with the fixed folders "根目录", "零散目录" and
// "扩展目录" below it, the FAT record of every node, and the two cluster indexes.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "fat/fat_node.h"
#include "fs/fs_node.h"

namespace vellumar::fat {

enum class FixedFolder : uint8_t { kRoot = 0, kOrphan = 1, kExtra = 2 };

class FatTree {
 public:
  FatTree();
  FatTree(const FatTree&) = delete;
  FatTree& operator=(const FatTree&) = delete;

  FsNode& root() { return root_; }
  const FsNode& root() const { return root_; }

  // Empties the fixed folder (creating it below the root when missing), drops the index
  // entries of what it held, and gives it its first cluster; enterDeleted picks the index
  // it is entered into.
  FsNode& ResetFixed(FixedFolder which, uint32_t firstCluster, bool enterDeleted);
  FsNode* Fixed(FixedFolder which) const { return fixed_[static_cast<int>(which)]; }

  // A new node below parent: folders at the front of its children, files at the back (after
  // insertAfter when given, or at the back whatever its type with atBack). Entered into the
  // index its type names.
  FsNode& Add(FsNode& parent, const FatNode& record, std::string name, const FsNode* insertAfter = nullptr,
              bool atBack = false);

  // The FAT record of a node of this tree, or nullptr.
  const FatNode* Record(const FsNode& node) const;
  FatNode* Record(const FsNode& node);

  // The node a views' key names: first cluster, name and creation-time seconds; the live
  // index first, then the deleted one.
  FsNode* Find(uint32_t firstCluster, const std::string& name, int64_t creationTime) const;

  const std::multimap<uint32_t, FsNode*>& liveIndex() const { return liveClusterIndex_; }
  const std::multimap<uint32_t, FsNode*>& deletedIndex() const { return deletedClusterIndex_; }

 private:
  void Forget(FsNode& node);  // drops a subtree's records and index entries
  void Enter(FsNode& node, bool deleted);

  FsNode root_;
  FsNode* fixed_[3] = {nullptr, nullptr, nullptr};
  std::deque<FatNode> records_;
  std::multimap<uint32_t, FsNode*> liveClusterIndex_;
  std::multimap<uint32_t, FsNode*> deletedClusterIndex_;
};

}  // namespace vellumar::fat
