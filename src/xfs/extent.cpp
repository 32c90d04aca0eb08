/*
 * Decodes a packed extent record, whose start block straddles both big-endian words: 9 high bits,
 * then 43 low ones.
 */
#include "xfs/extent.h"

namespace vellumar {

XfsExtent SplitExtent(ByteView record) {
  const uint64_t l0 = record.U64Be(0);
  const uint64_t l1 = record.U64Be(8);
  XfsExtent e;
  e.unwritten = (l0 >> 63) != 0;
  e.logicalBlock = (l0 >> 9) & ((uint64_t{1} << 54) - 1);
  e.startBlock = ((l0 & 0x1FF) << 43) | (l1 >> 21);
  e.blockCount = l1 & 0x1FFFFF;
  return e;
}

}  // namespace vellumar
