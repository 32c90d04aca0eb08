// What recognition and the lost-partition search read from an XFS superblock and an AGF.
// Declared here for the layers above the engine; the XFS format library defines it, so the
// superblock is decoded and checked in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/byte_view.h"

namespace vellumar {

struct XfsSuperblockFacts {
  std::string label;        // sb_fname up to its first NUL
  uint32_t sectorSize = 0;  // sb_sectsize
  uint32_t blockSize = 0;   // sb_blocksize
  uint64_t dataBlocks = 0;  // sb_dblocks
  uint32_t agblocks = 0;    // blocks per allocation group
  uint32_t agcount = 0;
  // mkfs writes the group copies with null realtime inodes; the primary names them.
  bool realtimeInodesNull = false;

  uint64_t GroupBytes() const { return uint64_t{agblocks} * blockSize; }
};

// A superblock that passes the engine's check; nullopt otherwise.
std::optional<XfsSuperblockFacts> ReadXfsSuperblockFacts(ByteView sector);

// The superblock magic alone: the cheap first test of a candidate sector.
bool HasXfsSuperblockMagic(ByteView sector);

// agf_seqno, the group an AGF header belongs to; nullopt when the block is no AGF.
std::optional<uint32_t> XfsAgfGroup(ByteView block);

}  // namespace vellumar
