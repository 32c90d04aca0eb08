/*
 * Keeps the table in two parallel vectors, tags and node pointers, with Slot as the probe that
 * lookups, inserts and deletes share. A probe for an unmapped number ends only at an empty tag, so
 * Insert grows the table before probing, and RemoveAt closes gaps instead of leaving markers.
 * Homes are recomputed from the nodes, so a node must stay alive with its number unchanged while
 * mapped.
 */
#include "xfs/inode_map.h"

#include <algorithm>

namespace vellumar {

namespace {

constexpr std::size_t kFirstSlots = 64;

}  // namespace

std::size_t InodeMap::Slot(uint64_t number) const {
  const uint64_t hash = Hash(number);
  const uint8_t tag = Tag(hash);
  for (std::size_t i = Home(number);; i = Next(i)) {
    if (tags_[i] == 0 || (tags_[i] == tag && nodes_[i]->number == number)) return i;
  }
}

FsNode* InodeMap::Find(uint64_t number) const {
  // Before the first insert there are no slots for Slot to probe.
  if (size_ == 0) return nullptr;
  const std::size_t i = Slot(number);
  return tags_[i] == 0 ? nullptr : nodes_[i];
}

bool InodeMap::Insert(FsNode* node) {
  // With 64 slots the 52nd number triggers growth, as 52 × 5 = 260 exceeds 256.
  if (Crowded(size_ + 1, tags_.size())) Rehash(tags_.empty() ? kFirstSlots : tags_.size() * 2);
  const std::size_t i = Slot(node->number);
  if (tags_[i] != 0) return false;
  tags_[i] = Tag(Hash(node->number));
  nodes_[i] = node;
  ++size_;
  return true;
}

void InodeMap::Assign(FsNode* node) {
  if (!Insert(node)) nodes_[Slot(node->number)] = node;
}

void InodeMap::Erase(uint64_t number) {
  if (size_ == 0) return;
  const std::size_t i = Slot(number);
  if (tags_[i] != 0) RemoveAt(i);
}

void InodeMap::EraseNode(const FsNode* node) {
  if (size_ == 0) return;
  const std::size_t i = Slot(node->number);
  if (tags_[i] != 0 && nodes_[i] == node) RemoveAt(i);
}

void InodeMap::RemoveAt(std::size_t hole) {
  // Backward shift: every later entry of the run that may live at the hole moves into it.
  for (std::size_t i = Next(hole); tags_[i] != 0; i = Next(i)) {
    const std::size_t home = Home(nodes_[i]->number);
    // The entry stays when its home lies cyclically in (hole, i].
    if (Distance(home, i) < Distance(hole, i)) continue;
    // With the hole at 5 and i at 7, home 6 stays (1 < 2), while home 4 (3 steps) moves to 5 and
    // leaves 7 as the new hole.
    tags_[hole] = tags_[i];
    nodes_[hole] = nodes_[i];
    hole = i;
  }
  tags_[hole] = 0;
  nodes_[hole] = nullptr;
  --size_;
}

void InodeMap::Clear() {
  tags_.clear();
  tags_.shrink_to_fit();
  nodes_.clear();
  nodes_.shrink_to_fit();
  size_ = 0;
  groups_ = 0;
}

void InodeMap::Reserve(std::size_t count) {
  // The count is a total, not an addition: 1000 numbers in a new map give 1256 slots.
  if (!Crowded(count, std::max(kFirstSlots, tags_.size()))) return;
  // Just room enough: eight slots for every ~6.4 numbers.
  Rehash(std::max(kFirstSlots, (count * 5 / 4 + 8) / 8 * 8));
}

void InodeMap::Rehash(std::size_t slots) {
  std::vector<uint8_t> oldTags = std::move(tags_);
  std::vector<FsNode*> oldNodes = std::move(nodes_);
  tags_.assign(slots, 0);
  nodes_.assign(slots, nullptr);
  // Must be set before Home is called below; slots has to be a multiple of 8.
  groups_ = slots / 8;
  for (std::size_t j = 0; j < oldTags.size(); ++j) {
    if (oldTags[j] == 0) continue;
    std::size_t i = Home(oldNodes[j]->number);
    while (tags_[i] != 0) i = Next(i);
    // Tags depend on the number alone, so they carry over unchanged.
    tags_[i] = oldTags[j];
    nodes_[i] = oldNodes[j];
  }
}

}  // namespace vellumar
