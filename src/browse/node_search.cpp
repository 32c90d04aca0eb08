/*
 * Walks the tree depth first with its own stack of pointers to nodes, which must therefore stay in
 * place until the search is done or dropped.
 */
#include "browse/node_search.h"

#include <utility>

namespace vellumar {

namespace {

void PushChildren(const FsNode& node, std::vector<const FsNode*>& pending) {
  // Pushed last to first, so that the first child is popped first.
  for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) pending.push_back(&*it);
}

}  // namespace

NodeSearch::NodeSearch(const FsNode& root, NamePattern pattern, bool deletedOnly)
    : pattern_(std::move(pattern)), deletedOnly_(deletedOnly) {
  PushChildren(root, pending_);
}

bool NodeSearch::Step(std::size_t budget, std::vector<const FsNode*>& hits) {
  for (; budget > 0 && !pending_.empty(); --budget) {
    const FsNode* node = pending_.back();
    pending_.pop_back();
    ++visited_;
    if (node->NodeType() != node_type::kUnknown && (!deletedOnly_ || node->IsDeleted()) &&
        pattern_.Matches(node->name))
      hits.push_back(node);
    // Misses too: their contents may still match.
    PushChildren(*node, pending_);
  }
  return !pending_.empty();
}

}  // namespace vellumar
