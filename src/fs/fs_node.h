// The neutral node record: one entry of a volume's tree, whatever engine built it. Browse,
// recover, the command line and the GUI see only this; the engine that made a node finds
// its own structures again through number and handle.
#pragma once

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "fs/fs_children.h"
#include "fs/node_name.h"
#include "fs/node_pool.h"

namespace vellumar {

// Values of FsNode::NodeType().
namespace node_type {
inline constexpr uint8_t kUnknown = 0;
inline constexpr uint8_t kDeletedFolder = 1;
inline constexpr uint8_t kDeletedFile = 2;
inline constexpr uint8_t kFolder = 3;
inline constexpr uint8_t kFile = 4;
}  // namespace node_type

// Values of FsNode::CheckState().
namespace check_state {
inline constexpr uint8_t kUnchecked = 0;
inline constexpr uint8_t kChecked = 1;
inline constexpr uint8_t kPartlyChecked = 2;
}  // namespace check_state

// POSIX file-type bits of FsNode::mode (the same values as XFS di_mode).
namespace node_mode {
inline constexpr uint16_t kTypeMask = 0xF000;
inline constexpr uint16_t kDirectory = 0x4000;
inline constexpr uint16_t kRegular = 0x8000;
inline constexpr uint16_t kSymlink = 0xA000;
inline constexpr uint16_t kPermissionMask = 0x0FFF;
}  // namespace node_mode

struct FsNode {
  NodeName name;           // raw name bytes (XFS: as on disk; FAT, NTFS: decoded to UTF-8); "." for the root
  uint8_t flags = 0;       // bits 0-3 nodeType, bits 4-5 checkState, bits 6-7 zero
  bool sizeEstimated = false;  // size is a guess (a deleted file whose length was lost)
  uint16_t mode = 0;       // POSIX type and permission bits; 0 where the file system keeps none
  uint32_t linkCount = 1;  // names of the file on the volume; above 1, the file nodes of the tree
                           // with this number are names of one file (hard links)
  int64_t accessTime = 0;  // seconds since 1970-01-01 UTC
  int64_t modifyTime = 0;
  int64_t changeTime = 0;      // XFS: inode change; FAT and NTFS: creation
  uint64_t number = 0;         // inode, file-record or first-cluster number, as the views show it
  uint64_t size = 0;           // bytes a recovery writes (a link: its target's length)
  uint64_t handle = 0;         // the engine's own: where it finds the node's data again
  FsNode* parent = nullptr;    // none for the root
  FsSiblingLinks siblings;     // its place among its parent's children
  FsChildren children;         // in directory order

  uint8_t NodeType() const { return flags & 0x0F; }
  void SetNodeType(uint8_t type) { flags = static_cast<uint8_t>((flags & 0xF0) | (type & 0x0F)); }
  uint8_t CheckState() const { return (flags >> 4) & 0x03; }
  void SetCheckState(uint8_t state) { flags = static_cast<uint8_t>((flags & 0xCF) | ((state & 0x03) << 4)); }
  bool IsFolder() const { return NodeType() == node_type::kFolder || NodeType() == node_type::kDeletedFolder; }
  bool IsFile() const { return NodeType() == node_type::kFile || NodeType() == node_type::kDeletedFile; }
  bool IsDeleted() const { return NodeType() == node_type::kDeletedFile || NodeType() == node_type::kDeletedFolder; }
  bool IsSymlink() const { return (mode & node_mode::kTypeMask) == node_mode::kSymlink; }
};

// FsChildren's members that need the complete node.

template <bool kConst>
FsChildren::Iterator<kConst>& FsChildren::Iterator<kConst>::operator++() {
  node_ = node_->siblings.next_ == list_->first_ ? nullptr : node_->siblings.next_;
  return *this;
}

template <bool kConst>
FsChildren::Iterator<kConst>& FsChildren::Iterator<kConst>::operator--() {
  node_ = node_ == nullptr ? list_->Last() : node_->siblings.prev_;
  return *this;
}

inline FsNode* FsChildren::Last() const { return first_ ? first_->siblings.prev_ : nullptr; }

inline FsNode* FsChildren::NewNode() { return TakeNodeBlock<FsNode>(); }

inline void FsChildren::FreeNode(FsNode* node) {
  node->~FsNode();
  GiveNodeBlock(node);
}

inline void FsChildren::Link(FsNode* node, FsNode* before) {
  if (first_ == nullptr) {
    node->siblings.prev_ = node->siblings.next_ = node;
    first_ = node;
  } else {
    FsNode* next = before ? before : first_;
    FsNode* prev = next->siblings.prev_;
    node->siblings.next_ = next;
    node->siblings.prev_ = prev;
    prev->siblings.next_ = node;
    next->siblings.prev_ = node;
    if (before == first_) first_ = node;
  }
  ++count_;
}

inline void FsChildren::Unlink(FsNode* node) {
  if (node->siblings.next_ == node) {
    first_ = nullptr;
  } else {
    node->siblings.prev_->siblings.next_ = node->siblings.next_;
    node->siblings.next_->siblings.prev_ = node->siblings.prev_;
    if (first_ == node) first_ = node->siblings.next_;
  }
  node->siblings.prev_ = node->siblings.next_ = nullptr;
  --count_;
}

template <typename... Args>
FsChildren::iterator FsChildren::emplace(const_iterator at, Args&&... args) {
  FsNode* node = NewNode();
  try {
    ::new (node) FsNode(std::forward<Args>(args)...);
  } catch (...) {
    GiveNodeBlock(node);
    throw;
  }
  Link(node, at.node_);
  return {node, this};
}

inline FsChildren::iterator FsChildren::insert(const_iterator at, FsNode&& node) { return emplace(at, std::move(node)); }

inline void FsChildren::push_back(FsNode&& node) { emplace(end(), std::move(node)); }

inline FsChildren::iterator FsChildren::erase(const_iterator at) {
  FsNode* node = at.node_;
  iterator after(node, this);
  ++after;
  Unlink(node);
  FreeNode(node);
  return after;
}

inline void FsChildren::splice(const_iterator at, FsChildren& other, const_iterator it) {
  FsNode* node = it.node_;
  if (node == at.node_) return;
  other.Unlink(node);
  Link(node, at.node_);
}

inline void FsChildren::clear() {
  if (first_ == nullptr) return;
  // Each released node hands its children to the list first, so that no destructor recurses.
  std::vector<FsNode*> pending;
  auto take = [&pending](FsChildren& list) {
    for (FsNode* n = list.first_; n != nullptr;) {
      FsNode* next = n->siblings.next_ == list.first_ ? nullptr : n->siblings.next_;
      pending.push_back(n);
      n = next;
    }
    list.first_ = nullptr;
    list.count_ = 0;
  };
  take(*this);
  while (!pending.empty()) {
    FsNode* node = pending.back();
    pending.pop_back();
    take(node->children);
    FreeNode(node);
  }
}

inline FsChildren::FsChildren(const FsChildren& other) {
  for (const FsNode& node : other) emplace_back(node);
}

inline FsChildren& FsChildren::operator=(const FsChildren& other) {
  if (this != &other) {
    FsChildren copy(other);
    *this = std::move(copy);
  }
  return *this;
}

inline FsChildren& FsChildren::operator=(FsChildren&& other) noexcept {
  if (this != &other) {
    clear();
    first_ = other.first_;
    count_ = other.count_;
    other.first_ = nullptr;
    other.count_ = 0;
  }
  return *this;
}

}  // namespace vellumar
