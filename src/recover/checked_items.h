// Which nodes a save-checked operation copies, from the check states the views stored
// (0 unchecked, 1 checked, 2 partly checked), for the node records of every engine.
#pragma once

#include <vector>

namespace vellumar {

// Folder-tree rule, from the top-level folders of root (root itself is never an item): a
// checked folder is one item, its contents not visited; a partly checked folder gives the
// items of its folders (the same rule, in order), then each of its checked files. Checked
// files directly in root follow the top-level folders. Every item saves straight into the
// destination: the folders above it are not made again.
template <typename Node>
std::vector<const Node*> CollectCheckedTree(const Node& root) {
  std::vector<const Node*> items;
  // Each frame walks one folder's children; a partly checked folder's files come after
  // everything below its subfolders.
  struct Frame {
    const Node* folder;
    typename decltype(Node::children)::const_iterator next;
  };
  std::vector<Frame> frames{{&root, root.children.begin()}};
  while (!frames.empty()) {
    Frame& frame = frames.back();
    if (frame.next == frame.folder->children.end()) {
      const Node* folder = frame.folder;
      frames.pop_back();
      for (const Node& child : folder->children) {
        if (child.IsFile() && child.CheckState() == 1) items.push_back(&child);
      }
      continue;
    }
    const Node& child = *frame.next++;
    if (!child.IsFolder()) continue;
    if (child.CheckState() == 1) {
      items.push_back(&child);
    } else if (child.CheckState() == 2) {
      frames.push_back({&child, child.children.begin()});
    }
  }
  return items;
}

// File-list rule: every child of the listed folder that is checked or partly checked, whole.
template <typename Node>
std::vector<const Node*> CollectCheckedList(const Node& folder) {
  std::vector<const Node*> items;
  for (const Node& child : folder.children) {
    if ((child.IsFile() || child.IsFolder()) && child.CheckState() != 0) items.push_back(&child);
  }
  return items;
}

}  // namespace vellumar
