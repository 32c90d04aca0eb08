// The tree of an XFS volume for the commands that list, count or recover it: the open, or the
// lost-file scan, of the volume the session chose, and look-ups of "/"-separated paths in it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/session.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/volume_view.h"
#include "xfs/xfs_volume.h"

namespace vellumar::cli {

struct XfsTree {
  std::unique_ptr<VolumeView> view;
  std::unique_ptr<CXfsVolume> volume;  // its rootNode holds the tree
};

// Opens the volume and builds its tree; scanKind "lost" builds it by the lost-file scan, ""
// by the open. 0, or the exit status after the failure line was printed.
int LoadXfsTree(Session& session, const VolumeRef& ref, const std::string& scanKind, Progress& progress,
                Messages& messages, XfsTree& out);

// Load, SelectVolume and LoadXfsTree in turn: the tree of the volume the options chose (ref
// receives it). 0, or the exit status after the failure line was printed.
int LoadChosenXfsTree(Session& session, const std::string& scanKind, Progress& progress, Messages& messages,
                      XfsTree& out, std::optional<VolumeRef>& ref);

// The node at a "/"-separated path ("/" is the root). Each step matches a raw name first,
// then a name as displayed; nullptr when there is none.
const XfsNode* FindXfsPath(const XfsNode& root, std::string_view path);

// The path of a node as listed: "/" + display names joined by "/".
std::string XfsPathOf(const XfsNode& node);

// "folder", "file", "deleted-folder", "deleted-file" or "unknown".
const char* XfsTypeText(const XfsNode& node);

}  // namespace vellumar::cli
