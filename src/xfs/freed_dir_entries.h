// The entries a delete leaves in a directory data block: a removed entry becomes a free
// region whose first four bytes (the high half of the inode number) turn into the free tag
// and length; the low half of the inode number, the name length, the name and the ftype
// survive, and so do whole older entries inside a merged region (all but their tags).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_view.h"
#include "xfs/superblock.h"

namespace vellumar {

struct XfsFreedDirEntry {
  std::string name;         // raw bytes
  uint64_t inode = 0;       // the whole number when wholeNumber, else its low 32 bits
  bool wholeNumber = false;  // an entry inside a free region, not at its start
  uint8_t fileType = 0;     // ftype byte, 0 when the volume has none
};

// The surviving entries inside the free regions of one directory block ("XD2B"/"XD2D" on v4,
// "XDB3"/"XDD3" on v5, the directory-block size of the volume). An entry is taken where its
// name length is 1 to 255, its name holds neither NUL nor '/', it ends inside the region and,
// with ftype, its type is 1 to 7.
std::vector<XfsFreedDirEntry> FreedDirEntries(ByteView block, const XfsSuperblock& sb);

}  // namespace vellumar
