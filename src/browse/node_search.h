// The search of a volume's tree for names, in slices: each step visits a bounded number of
// nodes, so that a caller on the GUI thread stays responsive on a tree of millions of nodes
// and can drop the search between two steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "browse/name_pattern.h"
#include "fs/fs_node.h"

namespace vellumar {

class NodeSearch {
 public:
  // Every node below root (root itself is never a hit) whose name matches pattern and, with
  // deletedOnly, that is a deleted file or folder. Entries not yet read are never hits.
  NodeSearch(const FsNode& root, NamePattern pattern, bool deletedOnly);

  // Visits up to budget further nodes and appends their hits in tree order (each folder
  // before its contents, children in directory order). False once every node was visited.
  bool Step(std::size_t budget, std::vector<const FsNode*>& hits);

  bool Done() const { return pending_.empty(); }
  uint64_t Visited() const { return visited_; }

 private:
  NamePattern pattern_;
  bool deletedOnly_;
  std::vector<const FsNode*> pending_;  // the next node is at the back
  uint64_t visited_ = 0;
};

}  // namespace vellumar
