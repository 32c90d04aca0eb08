// Node trees for the tests: hand-built ones for the layers above the engines, and the paths
// of a tree whatever built it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fs/fs_node.h"

namespace vellumar::test {

inline FsNode& Add(FsNode& parent, const std::string& name, uint8_t type, uint64_t number, uint64_t size = 0) {
  FsNode& child = parent.children.emplace_back();
  child.name = name;
  child.SetNodeType(type);
  child.number = number;
  child.size = size;
  child.parent = &parent;
  return child;
}

// root "." with folders a (files a1, a2 and folder a/sub with s1) and b (empty), a file f
// and an entry of unknown type.
struct SmallTree {
  FsNode root;
  FsNode *a, *a1, *a2, *sub, *s1, *b, *f;
  SmallTree() {
    root.name = ".";
    root.SetNodeType(node_type::kFolder);
    root.number = 128;
    a = &Add(root, "a", node_type::kFolder, 200);
    a1 = &Add(*a, "a1", node_type::kFile, 201, 10);
    a2 = &Add(*a, "a2", node_type::kDeletedFile, 202, 20);
    sub = &Add(*a, "sub", node_type::kDeletedFolder, 203);
    s1 = &Add(*sub, "s1", node_type::kFile, 204, 40);
    b = &Add(root, "b", node_type::kFolder, 300);
    f = &Add(root, "f", node_type::kFile, 400, 5);
    Add(root, "unread", node_type::kUnknown, 500);
  }
};

// Every node below root as "path" → node, paths "/"-joined from the raw names.
inline std::map<std::string, const FsNode*> TreePaths(const FsNode& root) {
  std::map<std::string, const FsNode*> out;
  std::vector<std::pair<const FsNode*, std::string>> pending{{&root, ""}};
  while (!pending.empty()) {
    auto [node, path] = pending.back();
    pending.pop_back();
    for (const FsNode& c : node->children) {
      const std::string p = path.empty() ? c.name.str() : path + "/" + c.name.str();
      out.emplace(p, &c);
      pending.push_back({&c, p});
    }
  }
  return out;
}

}  // namespace vellumar::test
