/*
 * Keeps the node tree, the FAT record of its nodes and two indexes from first cluster to node in
 * step. Add and ResetFixed append a record, store its position as the node's handle and enter the
 * node into the live or the deleted index. Records, indexes and fixed_ hold node addresses, so a
 * subtree must pass through Forget before its nodes are destroyed. Forgotten records stay in the
 * list with a null node, because removing them would shift the handles of other nodes.
 */
#include "fat/fat_tree.h"

#include <iterator>

#include "fat/fat_format.h"

namespace vellumar::fat {

namespace {

// Indexed by the FixedFolder value, so the order must match that enum.
constexpr std::string_view kFixedNames[3] = {kRootFolderName, kOrphanFolderName, kExtraFolderName};

void Erase(std::multimap<uint32_t, FsNode*>& index, uint32_t key, const FsNode* node) {
  auto [first, last] = index.equal_range(key);
  // Several nodes can share a first cluster, so the pointer decides which entry goes; erase
  // returns the next iterator, which keeps the loop valid.
  for (auto it = first; it != last;) it = it->second == node ? index.erase(it) : std::next(it);
}

}  // namespace

FatTree::FatTree() {
  root_.name = ".";
  root_.SetNodeType(node_type::kFolder);
  root_.mode = node_mode::kDirectory;
}

void FatTree::Enter(FsNode& node, bool deleted) {
  (deleted ? deletedClusterIndex_ : liveClusterIndex_).emplace(static_cast<uint32_t>(node.number), &node);
}

// Works through the children first. Which index a node was entered into is not stored, so both are
// searched, under node.number, which must not have changed since Enter.
void FatTree::Forget(FsNode& node) {
  for (FsNode& child : node.children) Forget(child);
  Erase(liveClusterIndex_, static_cast<uint32_t>(node.number), &node);
  Erase(deletedClusterIndex_, static_cast<uint32_t>(node.number), &node);
  if (FatNode* record = Record(node)) record->node = nullptr;
}

FsNode& FatTree::ResetFixed(FixedFolder which, uint32_t firstCluster, bool enterDeleted) {
  const int slot = static_cast<int>(which);
  if (!fixed_[slot]) {
    // Keep the order root, orphan, extra below the root.
    auto at = root_.children.begin();
    // Counts the earlier fixed folders that exist: with root and extra present, orphan is inserted
    // at position 1, between them.
    for (int earlier = 0; earlier < slot; ++earlier) {
      if (fixed_[earlier]) ++at;
    }
    FsNode& folder = *root_.children.emplace(at);
    folder.name = std::string(kFixedNames[slot]);
    folder.parent = &root_;
    folder.SetNodeType(node_type::kFolder);
    folder.mode = node_mode::kDirectory;
    fixed_[slot] = &folder;
  }
  FsNode& folder = *fixed_[slot];
  // Must run before the children are cleared, as it walks them, and before the number is
  // overwritten, as that is the index key.
  Forget(folder);
  folder.children.clear();
  FatNode record;
  record.flags = node_type::kFolder;
  record.firstCluster = firstCluster;
  record.origin = FatOrigin::kFixed;
  record.node = &folder;
  records_.push_back(record);
  folder.handle = records_.size() - 1;
  folder.number = firstCluster;
  Enter(folder, enterDeleted);
  return folder;
}

FsNode& FatTree::Add(FsNode& parent, const FatNode& record, std::string name, const FsNode* insertAfter, bool atBack) {
  // The low four bits of the flags hold the node type.
  const uint8_t type = record.flags & 0x0F;
  const bool folder = type == node_type::kFolder || type == node_type::kDeletedFolder;
  // Folders added one after another at the front end up reversed: A, then B, gives B, A. Callers
  // that want the order of adding pass atBack.
  auto at = folder && !atBack ? parent.children.begin() : parent.children.end();
  if (insertAfter) {
    // If insertAfter is not among the parent's children, the position chosen above stands.
    for (auto it = parent.children.begin(); it != parent.children.end(); ++it) {
      if (&*it == insertAfter) {
        at = std::next(it);
        break;
      }
    }
  }
  FsNode& node = *parent.children.emplace(at);
  node.name = std::move(name);
  node.parent = &parent;
  node.SetNodeType(type);
  node.mode = folder ? node_mode::kDirectory : node_mode::kRegular;
  node.changeTime = FatTimeToSeconds(record.creationDate, record.creationTime);
  node.modifyTime = FatTimeToSeconds(record.modificationDate, record.modificationTime);
  node.accessTime = node.modifyTime;
  node.number = record.firstCluster;
  node.size = folder ? 0 : record.size;
  records_.push_back(record);
  records_.back().node = &node;
  node.handle = records_.size() - 1;
  Enter(node, type == node_type::kDeletedFile || type == node_type::kDeletedFolder);
  return node;
}

const FatNode* FatTree::Record(const FsNode& node) const {
  if (node.handle >= records_.size()) return nullptr;
  const FatNode& record = records_[node.handle];
  // The record must point back at this very node; that rejects a forgotten node, or one of another
  // tree whose handle happens to be in range.
  return record.node == &node ? &record : nullptr;
}

FatNode* FatTree::Record(const FsNode& node) {
  return const_cast<FatNode*>(static_cast<const FatTree&>(*this).Record(node));
}

FsNode* FatTree::Find(uint32_t firstCluster, const std::string& name, int64_t creationTime) const {
  for (const auto* index : {&liveClusterIndex_, &deletedClusterIndex_}) {
    auto [first, last] = index->equal_range(firstCluster);
    for (auto it = first; it != last; ++it) {
      // Add stores the creation time in changeTime. If several nodes match, the one entered first
      // wins.
      if (it->second->name == name && it->second->changeTime == creationTime) return it->second;
    }
  }
  return nullptr;
}

}  // namespace vellumar::fat
