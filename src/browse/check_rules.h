// The check-box model over a node tree: a state set on a node carries over to everything
// below it, and every folder above follows its children (all checked: checked; some: partly
// checked; none: unchecked). The node's checkState is the one record of what is checked.
#pragma once

#include <cstdint>

#include "fs/fs_node.h"

namespace vellumar {

// Sets node and all its descendants to state (0 or 1), then updates its ancestors.
void SetCheck(FsNode& node, uint8_t state);

// Recomputes the state of every folder above node from its children.
void UpdateAncestors(FsNode& node);

// The state a folder gets from its listed children (files and folders; unread entries count
// nowhere). A folder without such children keeps its own state.
uint8_t StateFromChildren(const FsNode& folder);

}  // namespace vellumar
