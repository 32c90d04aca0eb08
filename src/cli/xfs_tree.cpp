/*
 * Builds the node tree of one XFS volume and converts between its nodes and "/"-separated paths.
 * The chosen-volume loader takes the session through its disks and volume choice, then hands over
 * to the loader that makes the view, opens the file system on it and, when asked, scans it. The
 * first failure ends the chain with a nonzero exit status.
 */
#include "cli/xfs_tree.h"

#include <vector>

#include "cli/stderr_messages.h"
#include "cli/stop_signal.h"

namespace vellumar::cli {

int LoadXfsTree(Session& session, const VolumeRef& ref, const std::string& scanKind, Progress& progress,
                Messages& messages, XfsTree& out) {
  // Checked before the view is opened, so a wrong scan name costs no disk access.
  if (!scanKind.empty() && scanKind != "lost") {
    PrintFailure("the scan '" + scanKind + "' is not one for XFS volumes (use --scan lost)");
    return kExitUsage;
  }
  int status = 0;
  out.view = session.OpenView(ref, status);
  if (!out.view) {
    // A partition's disk that cannot be opened (a logical volume has no path of its own).
    if (ref.partition && ref.disk) messages.Show(MessageKind::kError, "error", ref.disk->devicePath + " 打开错误！");
    // A null view with status still 0 must not look like success to the caller.
    return status ? status : kExitFailed;
  }
  out.volume = std::make_unique<CXfsVolume>(messages);
  if (!out.volume->OpenVolume(*out.view, progress)) {
    PrintFailure("no XFS file system on " + ref.Name());
    return kExitFailed;
  }
  if (scanKind == "lost") out.volume->ScanVolume(*out.view, progress);
  // A stop during the open or the scan ends up here too, with out already holding the tree so far.
  return StopSignalled() ? kExitStopped : 0;
}

int LoadChosenXfsTree(Session& session, const std::string& scanKind, Progress& progress, Messages& messages,
                      XfsTree& out, std::optional<VolumeRef>& ref) {
  if (const int status = session.Load()) return status;
  int status = 0;
  ref = session.SelectVolume(status);
  if (!ref) return status ? status : kExitFailed;
  return LoadXfsTree(session, *ref, scanKind, progress, messages, out);
}

const XfsNode* FindXfsPath(const XfsNode& root, std::string_view path) {
  const XfsNode* node = &root;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    // For "a/b" the step is "a" and "b" remains; without a slash nothing remains and the loop
    // ends.
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Thus "/a//./b/" finds the same node as "a/b"; ".." gets no such treatment and is matched as
    // a name.
    if (step.empty() || step == ".") continue;
    const XfsNode* next = nullptr;
    for (const XfsNode& c : node->children) {
      if (c.name == step) {
        next = &c;
        break;
      }
    }
    // A second pass over the children, so that a display name cannot hide a later sibling whose
    // raw name matches.
    if (!next) {
      for (const XfsNode& c : node->children) {
        if (c.DisplayName() == step) {
          next = &c;
          break;
        }
      }
    }
    if (!next) return nullptr;
    node = next;
  }
  return node;
}

std::string XfsPathOf(const XfsNode& node) {
  std::vector<const XfsNode*> chain;
  // Stops at the node without a parent, so the root's own name stays out of the path.
  for (const XfsNode* n = &node; n->parent != nullptr; n = n->parent) chain.push_back(n);
  if (chain.empty()) return "/";
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += "/" + (*it)->DisplayName();
  return path;
}

const char* XfsTypeText(const XfsNode& node) {
  switch (node.NodeType()) {
    case node_type::kFolder: return "folder";
    case node_type::kFile: return "file";
    case node_type::kDeletedFolder: return "deleted-folder";
    case node_type::kDeletedFile: return "deleted-file";
    default: return "unknown";
  }
}

}  // namespace vellumar::cli
