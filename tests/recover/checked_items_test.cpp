// Which checked nodes a save-checked operation turns into items.
#include "recover/checked_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/fs_node.h"

namespace vellumar {
namespace {

// Builds small node trees by hand and checks which nodes CollectCheckedTree and CollectCheckedList
// pick, and in what order. Check state 0 is unchecked, 1 checked and 2 partly checked. Add links a
// node to its parent and returns a reference into the parent's children; the tests fill each
// folder before they add its next sibling.
FsNode& Add(FsNode& parent, const std::string& name, uint8_t type, uint8_t check) {
  FsNode& n = parent.children.emplace_back();
  n.name = name;
  n.parent = &parent;
  n.SetNodeType(type);
  n.SetCheckState(check);
  return n;
}

// Keeps the order of the items, so the comparisons check the sequence as well as the choice.
template <typename Items>
std::vector<std::string> Names(const Items& items) {
  std::vector<std::string> names;
  for (const FsNode* n : items) names.push_back(n->name.str());
  return names;
}

constexpr uint8_t D = node_type::kFolder, F = node_type::kFile, DD = node_type::kDeletedFolder,
                  DF = node_type::kDeletedFile;

TEST(CheckedItems, TreeRule) {
  FsNode root;
  root.SetNodeType(D);
  root.SetCheckState(2);
  FsNode& whole = Add(root, "whole", D, 1);
  Add(whole, "inside", F, 0);  // a checked folder is saved whole, whatever its children say
  FsNode& part = Add(root, "part", D, 2);
  Add(part, "f1", F, 1);
  Add(part, "f2", F, 0);
  Add(part, "gone", DF, 1);
  FsNode& sub = Add(part, "sub", D, 2);
  Add(sub, "deep", F, 1);
  Add(part, "subwhole", DD, 1);
  // Checked, yet missing from the expected names: a node of unknown type is never an item.
  Add(part, "unknown", node_type::kUnknown, 1);
  Add(root, "off", D, 0).SetCheckState(0);
  Add(root, "rootfile", F, 1);
  // Subfolders first (in order, recursively), then the partly checked folder's own files.
  EXPECT_EQ(Names(CollectCheckedTree(root)),
            (std::vector<std::string>{"whole", "deep", "subwhole", "f1", "gone", "rootfile"}));
}

TEST(CheckedItems, NothingCheckedGivesNothing) {
  FsNode root;
  root.SetNodeType(D);
  Add(Add(root, "a", D, 0), "b", F, 0);
  EXPECT_TRUE(CollectCheckedTree(root).empty());
  EXPECT_TRUE(CollectCheckedList(root).empty());
}

// Unlike the tree rule, this one does not descend: the partly checked folder "c" becomes an item
// itself, where CollectCheckedTree would look for checked nodes inside it.
TEST(CheckedItems, ListRuleTakesEveryCheckedOrPartlyCheckedRowWhole) {
  FsNode folder;
  folder.SetNodeType(D);
  Add(folder, "a", F, 1);
  Add(folder, "b", F, 0);
  Add(folder, "c", D, 2);
  Add(folder, "d", DD, 1);
  Add(folder, "e", node_type::kUnknown, 1);  // not a row
  EXPECT_EQ(Names(CollectCheckedList(folder)), (std::vector<std::string>{"a", "c", "d"}));
}

}  // namespace
}  // namespace vellumar
