// Which blocks of a volume are in use now: what the free-space btrees do not list as free
// (in the groups whose tree could be read) and what the extents of the live tree claim.
// Blocks are counted linearly: group × agblocks + AG block.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "xfs/extent.h"
#include "xfs/superblock.h"

namespace vellumar {

using BlockRange = std::pair<uint64_t, uint64_t>;  // first block, block count

class XfsBlockUsage {
 public:
  explicit XfsBlockUsage(const XfsSuperblock& sb) : sb_(sb), freeKnown_(sb.agcount, false) {}

  // The free extents {agbno, blocks} of a group whose free-space btree was read.
  void SetFree(uint32_t group, const std::vector<std::pair<uint32_t, uint32_t>>& free);
  // Blocks a live extent, inode chunk or other structure claims.
  void AddUsed(uint64_t first, uint64_t count);
  // Sorts and merges what was added; call before InUse.
  void Finish();

  // The linear block of an fsblock number.
  uint64_t Linear(uint64_t fsb) const;
  // The parts of [first, first + count) in use now, in block order.
  std::vector<BlockRange> InUse(uint64_t first, uint64_t count) const;
  // True when every block of [first, first + count) lies in known free space and no live
  // extent claims it.
  bool Free(uint64_t first, uint64_t count) const;

 private:
  const XfsSuperblock& sb_;
  std::vector<bool> freeKnown_;  // by group
  std::vector<BlockRange> free_;
  std::vector<BlockRange> used_;
};

// Merges overlapping and adjacent ranges of a list sorted or not.
void MergeRanges(std::vector<BlockRange>& ranges);

}  // namespace vellumar
