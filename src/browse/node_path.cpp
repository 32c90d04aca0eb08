#include "browse/node_path.h"

#include <unordered_map>

#include "browse/node_text.h"

namespace vellumar {

namespace {

// The display name, with "\#N" for the N-th entry (N ≥ 2) of a raw name seen before.
std::string WithOrdinal(const FsNode& node, unsigned ordinal) {
  std::string name = DisplayName(node);
  if (ordinal > 1) name += "\\#" + std::to_string(ordinal);
  return name;
}

}  // namespace

std::vector<std::string> ListedNames(const FsNode& folder) {
  std::vector<std::string> names;
  names.reserve(folder.children.size());
  std::unordered_map<std::string_view, unsigned> seen;
  seen.reserve(folder.children.size());
  for (const FsNode& c : folder.children) names.push_back(WithOrdinal(c, ++seen[c.name]));
  return names;
}

std::string ListedName(const FsNode& node) {
  if (node.parent == nullptr) return DisplayName(node);
  unsigned ordinal = 0;
  for (const FsNode& c : node.parent->children) {
    if (c.name == node.name) ++ordinal;
    if (&c == &node) break;
  }
  return WithOrdinal(node, ordinal);
}

const FsNode* FindNodePath(const FsNode& root, std::string_view path) {
  const FsNode* node = &root;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (step.empty()) continue;
    const FsNode* listed = nullptr;
    const FsNode* raw = nullptr;
    std::unordered_map<std::string_view, unsigned> seen;
    for (const FsNode& c : node->children) {
      if (WithOrdinal(c, ++seen[c.name]) == step) {
        listed = &c;
        break;
      }
      if (raw == nullptr && c.name == step) raw = &c;
    }
    node = listed ? listed : raw;
    if (node == nullptr) return nullptr;
  }
  return node;
}

std::string NodePathOf(const FsNode& node) {
  std::vector<const FsNode*> chain;
  for (const FsNode* n = &node; n->parent != nullptr; n = n->parent) chain.push_back(n);
  if (chain.empty()) return "/";
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += "/" + ListedName(**it);
  return path;
}

}  // namespace vellumar
