// Placing nodes in the NTFS tree: folders go to the front of a folder's children, files to
// the back; placeholders stand in for parents that were never found.
#pragma once

#include <cstdint>

#include "fs/fs_node.h"
#include "ntfs/ntfs_volume.h"

namespace vellumar {

// Puts node into parent (a folder at the front, a file at the back) and returns it there.
FsNode& PutIntoFolder(FsNode& parent, FsNode&& node);

// Moves the child at position at of from's children, with its subtree, into target the same
// way. The node keeps its address, so index entries stay valid.
void MoveIntoFolder(FsNode& from, FsChildren::iterator at, FsNode& target);

// True when node is ancestor or lies below it.
bool IsInSubtree(const FsNode& node, const FsNode& ancestor);

// Enters node under number n: into recordIndex when n is free there, else secondaryIndex.
void RegisterNode(NtfsVolume& volume, uint32_t n, FsNode& node);

// The first folder under n in secondaryIndex, or nullptr.
FsNode* FirstSecondaryFolder(const NtfsVolume& volume, uint32_t n);

// A new placeholder "$$$Folder%d" for missing parent p at the back of the orphan folder.
FsNode& AddPlaceholder(NtfsVolume& volume, uint32_t p);

// Places node N (record number n) under its parent number p: into the folder registered
// under p; under a number taken by a file, into the first node held under p in the secondary
// index that is a folder, else into a new placeholder for p; with p unknown, parked under
// "根目录". Returns the node where it was put.
FsNode& PlaceNode(NtfsVolume& volume, FsNode&& node, uint32_t n, uint32_t p);

// A new folder node with a fresh engine record.
FsNode MakeFolder(NtfsVolume& volume, const char* name, uint32_t number, uint32_t parentNumber, uint8_t type);

}  // namespace vellumar
