// Packed 128-bit extent records of data forks and bmbt leaves.
#pragma once

#include <cstdint>

#include "core/byte_view.h"

namespace vellumar {

struct XfsExtent {
  uint64_t logicalBlock = 0;  // startoff: file offset in blocks (54 bits)
  uint64_t startBlock = 0;    // startblock: fsblock number (52 bits)
  uint64_t blockCount = 0;    // blockcount (21 bits)
  bool unwritten = false;     // preallocated: reads as zeros
};

// Splits the 16-byte record at the start of record:
//   bit 127 flag | bits 126-73 startoff | bits 72-21 startblock | bits 20-0 blockcount.
XfsExtent SplitExtent(ByteView record);

}  // namespace vellumar
