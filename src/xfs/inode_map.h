// The engine's index of the tree by inode number: an open-addressing table of node pointers
// keyed by each node's own number (linear probing, deletion by backward shift). One tag byte
// per slot holds seven bits of the hash, so a probe touches a node only when its tag matches;
// a slot costs nine bytes, against some 64 for an ordered map's node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fs/fs_node.h"

namespace vellumar {

class InodeMap {
 public:
  // The node of this inode number, or nullptr. Safe from several threads while no one changes
  // the map.
  FsNode* Find(uint64_t number) const;
  bool Contains(uint64_t number) const { return Find(number) != nullptr; }
  // Maps node->number to node unless the number is mapped already; true when it was added.
  bool Insert(FsNode* node);
  // Maps node->number to node, replacing what it mapped.
  void Assign(FsNode* node);
  // Forgets the number (whatever node it maps).
  void Erase(uint64_t number);
  // Forgets node->number when it maps this node.
  void EraseNode(const FsNode* node);
  void Clear();
  // Room for this many numbers without growing (an open knows the volume's inode count).
  void Reserve(std::size_t count);
  std::size_t Size() const { return size_; }

 private:
  static uint64_t Hash(uint64_t number) { return number * 0x9E3779B97F4A7C15ull; }
  // Seven bits of the number's own hash, apart from those that chose its slot.
  static uint8_t Tag(uint64_t hash) { return static_cast<uint8_t>(0x80 | ((hash >> 8) & 0x7F)); }
  // Eight neighbouring numbers (mostly inodes of one chunk, met together) share one line of
  // tags and of pointers: the hash picks a group of eight slots (any number of groups below
  // 2^32: the high half of the hash's high 32 bits × groups), the low bits the slot in it.
  std::size_t Home(uint64_t number) const {
    const uint64_t group = ((Hash(number >> 3) >> 32) * groups_) >> 32;
    return static_cast<std::size_t>(group << 3 | (number & 7));
  }
  std::size_t Next(std::size_t slot) const { return slot + 1 == tags_.size() ? 0 : slot + 1; }
  // Steps from slot `from` forward to slot `to`, around the end of the table.
  std::size_t Distance(std::size_t from, std::size_t to) const {
    return to >= from ? to - from : to + tags_.size() - from;
  }
  // The slot holding the number, or the empty slot where it would go.
  std::size_t Slot(uint64_t number) const;
  void Rehash(std::size_t slots);
  // At most four slots in five are used: probes stay short (the tags make each one a byte).
  static bool Crowded(std::size_t count, std::size_t slots) { return count * 5 > slots * 4; }
  void RemoveAt(std::size_t slot);

  std::vector<uint8_t> tags_;   // 0: empty
  std::vector<FsNode*> nodes_;
  std::size_t size_ = 0;
  uint64_t groups_ = 0;         // slot count ÷ 8
};

}  // namespace vellumar
