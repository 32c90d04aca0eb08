// "/"-separated paths of a node tree: look-up and the path text of a node. Paths are written
// and read by one rule: each step is a name as displayed (ConvertName), and the second and
// later entries of one name in a folder carry "\#N" (N = 2, 3 …) after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fs/fs_node.h"

namespace vellumar {

// The node at a "/"-separated path ("/" is the root; empty steps are skipped). A step names
// the child listed under it; a step that is no listed name may be a raw name. "." and ".."
// name entries of those names only, never the folder itself or its parent. nullptr when
// there is none.
const FsNode* FindNodePath(const FsNode& root, std::string_view path);

// The ordinal of each of a folder's children, in child order: N for the N-th child of its
// raw name (1 for the first).
std::vector<uint32_t> ListedOrdinals(const FsNode& folder);

// A node's name as paths list it, given its ordinal: the display name, "\#N" for N ≥ 2.
std::string ListedNameWith(const FsNode& node, uint32_t ordinal);

// The name of a node as paths list it (its display name, "\#N" for a repeated name).
std::string ListedName(const FsNode& node);

// The path of a node as listed: "/" + listed names joined by "/"; "/" for the root.
std::string NodePathOf(const FsNode& node);

}  // namespace vellumar
