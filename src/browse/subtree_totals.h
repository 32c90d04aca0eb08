// Bytes, files and folders of a node and everything below it: what statistics report and what
// the save engine tests against the destination's free space.
#pragma once

#include <concepts>
#include <cstdint>
#include <vector>

namespace vellumar {

struct SizeTotals {
  uint64_t bytes = 0;
  uint64_t files = 0;
  uint64_t folders = 0;

  SizeTotals& operator+=(const SizeTotals& other) {
    bytes += other.bytes;
    files += other.files;
    folders += other.folders;
    return *this;
  }
};

// A node record of any engine: a size, a kind and the children it owns.
template <typename Node>
concept TreeNode = requires(const Node& n) {
  { n.size } -> std::convertible_to<uint64_t>;
  { n.IsFile() } -> std::same_as<bool>;
  { n.IsFolder() } -> std::same_as<bool>;
  n.children.begin();
};

// The node counts itself: a file (normal or deleted) adds its size and one file, a folder
// (normal or deleted) one folder, a node of unknown type nothing. Check states play no part.
// Walks without recursion, so a deep tree cannot exhaust the stack.
template <TreeNode Node>
SizeTotals TotalSubtree(const Node& node) {
  SizeTotals totals;
  std::vector<const Node*> pending{&node};
  while (!pending.empty()) {
    const Node* n = pending.back();
    pending.pop_back();
    if (n->IsFile()) {
      totals.bytes += n->size;
      ++totals.files;
    } else if (n->IsFolder()) {
      ++totals.folders;
    }
    for (const Node& child : n->children) pending.push_back(&child);
  }
  return totals;
}

}  // namespace vellumar
