/*
 * Pushes a check state down a subtree with an explicit stack, so deep trees cannot exhaust the
 * call stack, then recomputes the folders above from their direct children.
 */
#include "browse/check_rules.h"

#include <vector>

namespace vellumar {

void SetCheck(FsNode& node, uint8_t state) {
  std::vector<FsNode*> pending{&node};
  while (!pending.empty()) {
    FsNode* n = pending.back();
    pending.pop_back();
    n->SetCheckState(state);
    for (FsNode& child : n->children) pending.push_back(&child);
  }
  UpdateAncestors(node);
}

uint8_t StateFromChildren(const FsNode& folder) {
  std::size_t listed = 0, checked = 0, marked = 0;
  for (const FsNode& child : folder.children) {
    if (!child.IsFile() && !child.IsFolder()) continue;
    ++listed;
    // A partly checked child counts only as marked: one checked and one partly checked child give
    // checked 1, marked 2, listed 2, so partly checked.
    if (child.CheckState() == check_state::kChecked) ++checked;
    if (child.CheckState() != check_state::kUnchecked) ++marked;
  }
  // Without this return, 0 == 0 below would turn a folder with no listed children checked.
  if (listed == 0) return folder.CheckState();
  if (checked == listed) return check_state::kChecked;
  return marked > 0 ? check_state::kPartlyChecked : check_state::kUnchecked;
}

void UpdateAncestors(FsNode& node) {
  for (FsNode* folder = node.parent; folder != nullptr; folder = folder->parent) {
    const uint8_t state = StateFromChildren(*folder);
    // Stopping here relies on the folders above already matching their children.
    if (state == folder->CheckState()) break;  // nothing above changes either
    folder->SetCheckState(state);
  }
}

}  // namespace vellumar
