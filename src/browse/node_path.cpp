#include "browse/node_path.h"

#include <vector>

namespace vellumar {

namespace {

std::string_view TrimSlashes(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path;
}

// Depth-first without recursion: each pending entry is a node and the rest of the path to
// match below it.
const XfsNode* Match(const XfsNode& root, std::string_view path) {
  std::vector<std::pair<const XfsNode*, std::string_view>> pending{{&root, path}};
  while (!pending.empty()) {
    auto [node, rest] = pending.back();
    pending.pop_back();
    rest = TrimSlashes(rest);
    if (rest.empty()) return node;
    std::vector<std::pair<const XfsNode*, std::string_view>> next;
    for (const XfsNode& child : node->children) {
      const std::string display = child.DisplayName();
      for (const std::string_view name : {std::string_view(display), std::string_view(child.name)}) {
        if (name.empty() || rest.substr(0, name.size()) != name) continue;
        if (rest.size() == name.size() || rest[name.size()] == '/') {
          next.emplace_back(&child, rest.substr(name.size()));
          break;
        }
      }
    }
    // Reversed, so that the first child in tree order is tried first.
    pending.insert(pending.end(), next.rbegin(), next.rend());
  }
  return nullptr;
}

}  // namespace

const XfsNode* FindXfsPath(const XfsNode& root, std::string_view path) {
  path = TrimSlashes(path);
  if (path.empty() || path == ".") return &root;
  return Match(root, path);
}

std::string XfsNodePath(const XfsNode& node) {
  std::vector<const XfsNode*> chain;
  for (const XfsNode* n = &node; n->parent != nullptr; n = n->parent) chain.push_back(n);
  if (chain.empty()) return "/";
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += "/" + (*it)->DisplayName();
  return path;
}

}  // namespace vellumar
