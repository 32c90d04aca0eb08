// Directory parsers: short-form directories (in the inode's data fork) and directory data
// blocks, single-block ("XD2B"/"XDB3") or data blocks of larger directories ("XD2D"/"XDD3").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_view.h"
#include "fs/node_name.h"
#include "xfs/superblock.h"

namespace vellumar {

struct XfsDirEntry {
  NodeName name;  // raw bytes
  uint64_t inode = 0;
  uint8_t fileType = 0;  // ftype byte, 0 when the volume has none
  bool damagedBlock = false;  // read from a directory block whose checksum failed (v5)
};

// Short-form directory: header {count u8, i8count u8, parent u32|u64}, then entries
// {namelen u8, offset u16, name, [ftype u8], inumber u32|u64}.
struct XfsShortformDir {
  uint64_t parent = 0;
  std::vector<XfsDirEntry> entries;
};

// False when the count cannot fit the fork (the directory is refused). Entries that run
// past the fork, or have a name length of 0, end the list (the rest is damaged).
bool ParseShortformDir(ByteView fork, bool hasFtype, XfsShortformDir& out);

enum class XfsDirBlockKind { kNone, kBlock, kData };

struct XfsDirBlock {
  XfsDirBlockKind kind = XfsDirBlockKind::kNone;
  bool v5 = false;                   // "XDB3"/"XDD3": 64-byte header with uuid and owner
  std::array<uint8_t, 16> uuid{};    // v5: file system the block belongs to
  uint64_t owner = 0;                // v5: directory inode owning the block
  bool hasDotEntries = false;        // "." and ".." open the block (first data block)
  uint64_t dotInode = 0;             // the "." entry's inode number
  uint64_t dotDotInode = 0;          // the ".." entry's inode number
  std::vector<XfsDirEntry> entries;  // without "." and ".."
  bool damaged = false;              // the walk stopped at an entry that is not sound
};

// Kind of a directory block from its magic ("XD2B"/"XD2D" on v4, "XDB3"/"XDD3" on v5).
XfsDirBlockKind DirBlockKind(ByteView block, bool v5);

// Parses one directory block (the directory-block size of the volume). An entry is taken
// when its name length is 1 to 255, it lies inside the block's data area and, on v5, its
// tag equals its offset; otherwise the rest of the block is treated as damaged.
bool ParseDirBlock(ByteView block, const XfsSuperblock& sb, XfsDirBlock& out);

}  // namespace vellumar
