/*
 * Turns nodes into path text and path text back into nodes. Writing and look-up both build a step
 * with ListedNameWith, so the steps NodePathOf writes are the ones FindNodePath compares.
 * ListedOrdinals numbers all children of a folder at once, while ListedName counts the siblings of
 * a single node.
 */
#include "browse/node_path.h"

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_map>

#include "browse/node_text.h"

namespace vellumar {

std::string ListedNameWith(const FsNode& node, uint32_t ordinal) {
  std::string name = DisplayName(node);
  // ConvertName writes a raw backslash as two, so no raw name can display as this suffix: a raw
  // "a\#2" shows as "a\\#2", the second "a" as "a\#2".
  if (ordinal > 1) name += "\\#" + std::to_string(ordinal);
  return name;
}

namespace {

// Keys ordered by their high 32 bits, equal ones keeping their order (so, by index): a stable
// radix sort, four passes of one byte.
void SortByHash(std::vector<uint64_t>& keys) {
  std::vector<uint64_t> spare(keys.size());
  for (int shift = 32; shift < 64; shift += 8) {
    // One slot more than there are byte values: counts go in at byte + 1, so after the running sum
    // start[b] is the number of keys with a smaller byte, which is the first place for b.
    std::array<std::size_t, 257> start{};
    for (const uint64_t key : keys) ++start[((key >> shift) & 0xFF) + 1];
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    for (const uint64_t key : keys) spare[start[(key >> shift) & 0xFF]++] = key;
    keys.swap(spare);
  }
}

}  // namespace

std::vector<uint32_t> ListedOrdinals(const FsNode& folder) {
  // One key per child: 32 bits of its raw name's hash above its index, sorted; only a run of
  // one hash compares names (sorting the run, so that crafted names cannot make it quadratic).
  std::vector<std::string_view> names;
  names.reserve(folder.children.size());
  std::vector<uint64_t> keys;
  keys.reserve(folder.children.size());
  for (const FsNode& c : folder.children) {
    const uint64_t hash = std::hash<std::string_view>()(c.name.view());
    keys.push_back((hash >> 32) << 32 | names.size());
    names.push_back(c.name.view());
  }
  SortByHash(keys);
  std::vector<uint32_t> ordinals(names.size(), 1);
  auto index = [](uint64_t key) { return static_cast<uint32_t>(key); };
  for (std::size_t begin = 0, end = 0; begin < keys.size(); begin = end) {
    while (end < keys.size() && keys[end] >> 32 == keys[begin] >> 32) ++end;
    if (end - begin == 1) continue;
    std::sort(keys.begin() + begin, keys.begin() + end, [&](uint64_t a, uint64_t b) {
      return names[index(a)] != names[index(b)] ? names[index(a)] < names[index(b)] : index(a) < index(b);
    });
    // Equal names are now neighbours in child order, so each continues the count of the one
    // before: children a, b, a get 1, 1, 2.
    for (std::size_t i = begin + 1; i < end; ++i) {
      if (names[index(keys[i])] == names[index(keys[i - 1])]) ordinals[index(keys[i])] = ordinals[index(keys[i - 1])] + 1;
    }
  }
  return ordinals;
}

std::string ListedName(const FsNode& node) {
  if (node.parent == nullptr) return DisplayName(node);
  unsigned ordinal = 0;
  for (const FsNode& c : node.parent->children) {
    // Counts up to and including the node, which is recognised by address, so node must be the
    // object stored in its parent's children, not a copy.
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
      // Only a fallback: the loop goes on after a raw match, since a later child may be listed
      // under exactly this step.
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
