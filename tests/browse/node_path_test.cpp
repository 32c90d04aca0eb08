// Paths as listed and as typed back: one rule for names with control characters, "/",
// backslashes or invalid UTF-8; "." and ".." only as entries; repeated names in one folder.
#include "browse/node_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumar {
namespace {

// Links the new node both ways. The returned reference is used only until parent.children grows
// again: d gets its entries before e is added, and x3 is the last child of root.
FsNode& Add(FsNode& parent, const std::string& name, uint8_t type) {
  FsNode& n = parent.children.emplace_back();
  n.name = name;
  n.SetNodeType(type);
  n.parent = &parent;
  return n;
}

// Children point at root and all points at the nodes, so a Tree has to stay where it was built; a
// copy would point into the old one.
struct Tree {
  FsNode root;
  std::vector<const FsNode*> all;
  Tree() {
    root.name = ".";
    root.SetNodeType(node_type::kFolder);
    FsNode& d = Add(root, "d", node_type::kFolder);
    Add(d, ".", node_type::kFile);  // a damaged folder with entries named "." and ".."
    Add(d, "..", node_type::kFile);
    Add(root, "e", node_type::kFolder);
    // Escaped and raw names are paired to collide: "a/b" is listed as a\x2Fb, so the raw name
    // a\x2Fb must be listed with a doubled backslash, and likewise the raw x\#2 next to the second
    // x.
    for (const char* name : {"a/b", "a\\x2Fb", "tab\tx", "bad\xff", "a\\b", "x", "x", "x\\#2"}) {
      Add(root, name, node_type::kFile);
    }
    FsNode& x3 = Add(root, "x", node_type::kFolder);
    Add(x3, "inner", node_type::kFile);
    std::vector<const FsNode*> pending{&root};
    while (!pending.empty()) {
      const FsNode* n = pending.back();
      pending.pop_back();
      all.push_back(n);
      for (const FsNode& c : n->children) pending.push_back(&c);
    }
  }
};

TEST(NodePath, EveryListedPathFindsItsOwnNode) {
  const Tree t;
  for (const FsNode* n : t.all) {
    const std::string path = NodePathOf(*n);
    EXPECT_EQ(FindNodePath(t.root, path), n) << path;
  }
  const std::vector<uint32_t> ordinals = ListedOrdinals(t.root);
  std::vector<std::string> names;
  // names.size() is still the index of c here, because the listed name is built before push_back
  // adds it.
  for (const FsNode& c : t.root.children) names.push_back(ListedNameWith(c, ordinals[names.size()]));
  const std::vector<std::string> expected = {"d",      "e", "a\\x2Fb", "a\\\\x2Fb", "tab\\x09x", "bad\\xFF",
                                             "a\\\\b", "x", "x\\#2",   "x\\\\#2",   "x\\#3"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(NodePathOf(*FindNodePath(t.root, "/x\\#3/inner")), "/x\\#3/inner");
}

TEST(NodePath, DotStepsNameEntriesOnlyAndRawNamesAreAccepted) {
  const Tree t;
  // Empty steps are skipped, as in //d//, but /e/../d finds nothing: e holds no entry named "..",
  // and no step climbs to the parent.
  const struct {
    const char* path;
    const char* found;  // listed path of the node found, nullptr for none
  } cases[] = {
      {"/", "/"},
      {"//d//", "/d"},
      {"/d/.", "/d/."},
      {"/d/..", "/d/.."},
      {"/e/.", nullptr},
      {"/e/..", nullptr},
      {"/.", nullptr},
      {"/e/../d", nullptr},
      {"/a\\b", "/a\\\\b"},  // typed raw
      {"/tab\tx", "/tab\\x09x"},
      {"/x\\#4", nullptr},
      {"/missing", nullptr},
  };
  for (const auto& c : cases) {
    const FsNode* n = FindNodePath(t.root, c.path);
    if (c.found == nullptr) {
      EXPECT_EQ(n, nullptr) << c.path;
    } else {
      ASSERT_NE(n, nullptr) << c.path;
      EXPECT_EQ(NodePathOf(*n), c.found) << c.path;
    }
  }
}

}  // namespace
}  // namespace vellumar
