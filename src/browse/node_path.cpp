#include "browse/node_path.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "browse/node_text.h"

namespace vellumar {

std::string ListedNameWith(const FsNode& node, uint32_t ordinal) {
  std::string name = DisplayName(node);
  if (ordinal > 1) name += "\\#" + std::to_string(ordinal);
  return name;
}

std::vector<uint32_t> ListedOrdinals(const FsNode& folder) {
  // Children sorted by raw name, ties in child order: each run of one name counts up. A
  // sorted array of views costs a fraction of a hash map's nodes on a folder of 100,000.
  std::vector<std::pair<std::string_view, uint32_t>> byName;
  byName.reserve(folder.children.size());
  for (const FsNode& c : folder.children) byName.emplace_back(c.name.view(), static_cast<uint32_t>(byName.size()));
  std::sort(byName.begin(), byName.end());
  std::vector<uint32_t> ordinals(byName.size(), 1);
  for (std::size_t i = 1; i < byName.size(); ++i) {
    if (byName[i].first == byName[i - 1].first) ordinals[byName[i].second] = ordinals[byName[i - 1].second] + 1;
  }
  return ordinals;
}

std::string ListedName(const FsNode& node) {
  if (node.parent == nullptr) return DisplayName(node);
  unsigned ordinal = 0;
  for (const FsNode& c : node.parent->children) {
    if (c.name == node.name) ++ordinal;
    if (&c == &node) break;
  }
  return ListedNameWith(node, ordinal);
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
      if (ListedNameWith(c, ++seen[c.name]) == step) {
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
