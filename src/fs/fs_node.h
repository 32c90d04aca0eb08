// The neutral node record: one entry of a volume's tree, whatever engine built it. Browse,
// recover, the command line and the GUI see only this; the engine that made a node finds
// its own structures again through number and handle.
#pragma once

#include <cstdint>
#include <list>

#include "fs/node_name.h"
#include "fs/node_pool.h"

namespace vellumar {

// Values of FsNode::NodeType().
namespace node_type {
inline constexpr uint8_t kUnknown = 0;
inline constexpr uint8_t kDeletedFolder = 1;
inline constexpr uint8_t kDeletedFile = 2;
inline constexpr uint8_t kFolder = 3;
inline constexpr uint8_t kFile = 4;
}  // namespace node_type

// Values of FsNode::CheckState().
namespace check_state {
inline constexpr uint8_t kUnchecked = 0;
inline constexpr uint8_t kChecked = 1;
inline constexpr uint8_t kPartlyChecked = 2;
}  // namespace check_state

// POSIX file-type bits of FsNode::mode (the same values as XFS di_mode).
namespace node_mode {
inline constexpr uint16_t kTypeMask = 0xF000;
inline constexpr uint16_t kDirectory = 0x4000;
inline constexpr uint16_t kRegular = 0x8000;
inline constexpr uint16_t kSymlink = 0xA000;
inline constexpr uint16_t kPermissionMask = 0x0FFF;
}  // namespace node_mode

struct FsNode;
// A folder's nodes, from the node pool: in directory order; references stay valid.
using FsChildren = std::list<FsNode, NodePoolAllocator<FsNode>>;

struct FsNode {
  NodeName name;           // raw name bytes (XFS: as on disk; FAT, NTFS: decoded to UTF-8); "." for the root
  uint8_t flags = 0;       // bits 0-3 nodeType, bits 4-5 checkState, bits 6-7 zero
  bool sizeEstimated = false;  // size is a guess (a deleted file whose length was lost)
  uint16_t mode = 0;       // POSIX type and permission bits; 0 where the file system keeps none
  uint32_t linkCount = 1;  // names of the file on the volume; above 1, the file nodes of the tree
                           // with this number are names of one file (hard links)
  int64_t accessTime = 0;  // seconds since 1970-01-01 UTC
  int64_t modifyTime = 0;
  int64_t changeTime = 0;      // XFS: inode change; FAT and NTFS: creation
  uint64_t number = 0;         // inode, file-record or first-cluster number, as the views show it
  uint64_t size = 0;           // bytes a recovery writes (a link: its target's length)
  uint64_t handle = 0;         // the engine's own: where it finds the node's data again
  FsNode* parent = nullptr;    // none for the root
  FsChildren children;

  uint8_t NodeType() const { return flags & 0x0F; }
  void SetNodeType(uint8_t type) { flags = static_cast<uint8_t>((flags & 0xF0) | (type & 0x0F)); }
  uint8_t CheckState() const { return (flags >> 4) & 0x03; }
  void SetCheckState(uint8_t state) { flags = static_cast<uint8_t>((flags & 0xCF) | ((state & 0x03) << 4)); }
  bool IsFolder() const { return NodeType() == node_type::kFolder || NodeType() == node_type::kDeletedFolder; }
  bool IsFile() const { return NodeType() == node_type::kFile || NodeType() == node_type::kDeletedFile; }
  bool IsDeleted() const { return NodeType() == node_type::kDeletedFile || NodeType() == node_type::kDeletedFolder; }
  bool IsSymlink() const { return (mode & node_mode::kTypeMask) == node_mode::kSymlink; }
};

}  // namespace vellumar
