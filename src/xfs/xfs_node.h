// One entry of an XFS directory tree: what the views list and what SaveNode copies.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>

namespace vellumar {

// Values of XfsNode::NodeType().
namespace node_type {
inline constexpr uint8_t kUnknown = 0;
inline constexpr uint8_t kDeletedFolder = 1;
inline constexpr uint8_t kDeletedFile = 2;
inline constexpr uint8_t kFolder = 3;
inline constexpr uint8_t kFile = 4;
}  // namespace node_type

// Values of XfsNode::CheckState().
namespace check_state {
inline constexpr uint8_t kUnchecked = 0;
inline constexpr uint8_t kChecked = 1;
inline constexpr uint8_t kPartlyChecked = 2;
}  // namespace check_state

// Inode mode types (di_mode & 0xF000).
namespace xfs_mode {
inline constexpr uint16_t kTypeMask = 0xF000;
inline constexpr uint16_t kDirectory = 0x4000;
inline constexpr uint16_t kRegular = 0x8000;
inline constexpr uint16_t kSymlink = 0xA000;
}  // namespace xfs_mode

struct XfsNode {
  std::string name;          // the entry's name as raw bytes from the disk; "." for the root
  uint8_t flags = 0;         // bits 0-3 nodeType, bits 4-5 checkState, bits 6-7 zero
  uint16_t mode = 0;         // di_mode of the inode (0 while unread)
  bool bigTime = false;      // the times below are bigtime counts (di_flags2 0x8)
  uint64_t accessTime = 0;   // di_atime, the 8 raw bytes as a big-endian number
  uint64_t modifyTime = 0;   // di_mtime, raw
  uint64_t changeTime = 0;   // di_ctime, raw
  uint64_t inodeNumber = 0;  // from the directory entry; the superblock's root for the root
  uint64_t size = 0;         // di_size: the bytes a recovery writes (a link: its target's length)
  XfsNode* parent = nullptr;  // none for the root
  std::list<XfsNode> children;  // in the order the entries were met; references stay valid

  uint8_t NodeType() const { return flags & 0x0F; }
  void SetNodeType(uint8_t type) { flags = static_cast<uint8_t>((flags & 0xF0) | (type & 0x0F)); }
  uint8_t CheckState() const { return (flags >> 4) & 0x03; }
  void SetCheckState(uint8_t state) {
    flags = static_cast<uint8_t>((flags & 0xCF) | ((state & 0x03) << 4));
  }
  bool IsFolder() const {
    return NodeType() == node_type::kFolder || NodeType() == node_type::kDeletedFolder;
  }
  bool IsFile() const { return NodeType() == node_type::kFile || NodeType() == node_type::kDeletedFile; }
  bool IsSymlink() const { return (mode & xfs_mode::kTypeMask) == xfs_mode::kSymlink; }

  // The name for display (ConvertName).
  std::string DisplayName() const;
};

// A raw directory-entry name as UTF-8 for display: invalid bytes are shown escaped as \xHH
// (and a backslash as \\ whenever the name needed escaping), so distinct raw names stay
// distinct.
std::string ConvertName(std::string_view bytes);

// True when candidate is node or one of its ancestors.
bool IsAncestorOrSelf(const XfsNode* candidate, const XfsNode* node);

// Seconds since 1970-01-01 UTC of a raw inode time (legacy: s32 seconds in the high half;
// bigtime: nanoseconds since 1901-12-13 20:45:52 UTC).
int64_t XfsTimeSeconds(uint64_t raw, bool bigTime);

// "%d-%.2d-%.2d %.2d:%.2d:%.2d" of seconds since 1970-01-01, shown in UTC.
std::string FormatXfsTime(int64_t seconds);

}  // namespace vellumar
