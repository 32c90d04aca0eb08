// Finding a node by its path inside the volume, "/" separated, as the listings print it.
#pragma once

#include <string>
#include <string_view>

#include "xfs/xfs_node.h"

namespace vellumar {

// The node at path below root ("/", "" and "." name the root itself; leading, trailing and
// doubled "/" are ignored). A component matches a child's display name or its raw name; a
// name that itself holds "/" (a damaged directory) matches as a whole. nullptr when nothing
// matches; with several matches, the first in tree order.
const XfsNode* FindXfsPath(const XfsNode& root, std::string_view path);

// The path of a node as FindXfsPath takes it: display names joined by "/", "/" for the root.
std::string XfsNodePath(const XfsNode& node);

}  // namespace vellumar
