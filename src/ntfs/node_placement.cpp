#include "ntfs/node_placement.h"

#include <string>
#include <utility>

namespace vellumar {

namespace {

FsChildren::iterator PositionFor(FsNode& parent, const FsNode& node) {
  return node.IsFolder() ? parent.children.begin() : parent.children.end();
}

}  // namespace

FsNode& PutIntoFolder(FsNode& parent, FsNode&& node) {
  const auto at = PositionFor(parent, node);
  const auto it = parent.children.insert(at, std::move(node));
  it->parent = &parent;
  for (FsNode& c : it->children) c.parent = &*it;
  return *it;
}

void MoveIntoFolder(FsNode& from, FsChildren::iterator at, FsNode& target) {
  target.children.splice(PositionFor(target, *at), from.children, at);
  at->parent = &target;
}

bool IsInSubtree(const FsNode& node, const FsNode& ancestor) {
  for (const FsNode* n = &node; n != nullptr; n = n->parent) {
    if (n == &ancestor) return true;
  }
  return false;
}

void RegisterNode(NtfsVolume& volume, uint32_t n, FsNode& node) {
  if (!volume.recordIndex.emplace(n, &node).second) volume.secondaryIndex.emplace(n, &node);
}

FsNode* FirstSecondaryFolder(const NtfsVolume& volume, uint32_t n) {
  const auto [first, last] = volume.secondaryIndex.equal_range(n);
  for (auto it = first; it != last; ++it) {
    if (it->second->IsFolder()) return it->second;
  }
  return nullptr;
}

FsNode& AddPlaceholder(NtfsVolume& volume, uint32_t p) {
  const std::string name = "$$$Folder" + std::to_string(p);
  FsNode node = MakeFolder(volume, name.c_str(), p, kNtfsOrphanFolderNumber, node_type::kDeletedFolder);
  FsNode& orphans = *volume.orphanFolder;
  orphans.children.push_back(std::move(node));
  FsNode& placed = orphans.children.back();
  placed.parent = &orphans;
  return placed;
}

FsNode& PlaceNode(NtfsVolume& volume, FsNode&& node, uint32_t n, uint32_t p) {
  const auto it = volume.recordIndex.find(p);
  if (it != volume.recordIndex.end() && it->second->IsFolder()) {
    FsNode& placed = PutIntoFolder(*it->second, std::move(node));
    RegisterNode(volume, n, placed);
    return placed;
  }
  // A number taken by a file, or known only from a further copy: the first folder held under
  // it (a file takes no children), else, for a file's number, one placeholder for it.
  FsNode* folder = FirstSecondaryFolder(volume, p);
  if (folder == nullptr && it != volume.recordIndex.end()) {
    folder = &AddPlaceholder(volume, p);
    volume.secondaryIndex.emplace(p, folder);
  }
  if (folder != nullptr) {
    FsNode& placed = PutIntoFolder(*folder, std::move(node));
    volume.secondaryIndex.emplace(n, &placed);
    return placed;
  }
  FsNode& parked = PutIntoFolder(*volume.rootFolder, std::move(node));
  RegisterNode(volume, n, parked);
  return parked;
}

FsNode MakeFolder(NtfsVolume& volume, const char* name, uint32_t number, uint32_t parentNumber, uint8_t type) {
  FsNode node;
  node.name = name;
  node.SetNodeType(type);
  node.number = number;
  NtfsNodeInfo info;
  info.parentNumber = parentNumber;
  node.handle = volume.AddInfo(info);
  return node;
}

}  // namespace vellumar
