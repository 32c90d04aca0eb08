/*
 * Answers which blocks are in use from two lists of linear ranges, the free extents of the groups
 * and the blocks claimed as used. SetFree and AddUsed only append; Finish then sorts and merges
 * both lists, which the bisection behind InUse and Free relies on. A claim outweighs the free list
 * where the two disagree.
 */
#include "xfs/block_usage.h"

#include <algorithm>

namespace vellumar {

void MergeRanges(std::vector<BlockRange>& ranges) {
  std::sort(ranges.begin(), ranges.end());
  std::vector<BlockRange> merged;
  for (const BlockRange& r : ranges) {
    if (r.second == 0) continue;
    // Touching ranges join as well as overlapping ones: {0,4}, {3,1}, {4,2} and {10,1} become
    // {0,6} and {10,1}.
    if (!merged.empty() && r.first <= merged.back().first + merged.back().second) {
      // The larger end is kept, since a range may lie wholly inside the one before it.
      const uint64_t end = std::max(merged.back().first + merged.back().second, r.first + r.second);
      merged.back().second = end - merged.back().first;
    } else {
      merged.push_back(r);
    }
  }
  ranges = std::move(merged);
}

void XfsBlockUsage::SetFree(uint32_t group, const std::vector<std::pair<uint32_t, uint32_t>>& free) {
  if (group >= freeKnown_.size()) return;
  // Set even for an empty list: a group known to have no free space counts as wholly in use.
  freeKnown_[group] = true;
  const uint64_t base = uint64_t{group} * sb_.agblocks;
  for (const auto& [agbno, count] : free) free_.emplace_back(base + agbno, count);
}

void XfsBlockUsage::AddUsed(uint64_t first, uint64_t count) { used_.emplace_back(first, count); }

void XfsBlockUsage::Finish() {
  MergeRanges(free_);
  MergeRanges(used_);
}

// An fsblock number holds the group above agblklog bits, but a group may have fewer blocks than
// those bits can count. With agblklog 4 and agblocks 10, fsblock 35 is block 3 of group 2, so 23
// in linear count.
uint64_t XfsBlockUsage::Linear(uint64_t fsb) const {
  return (fsb >> sb_.agblklog) * sb_.agblocks + (fsb & ((uint64_t{1} << sb_.agblklog) - 1));
}

namespace {

// The parts of [first, end) that ranges (sorted, merged) cover, appended to out.
void Covered(const std::vector<BlockRange>& ranges, uint64_t first, uint64_t end, std::vector<BlockRange>& out) {
  // Finds the first range starting after first, then steps back one, as that range may reach into
  // the span. In a merged list no earlier one can.
  auto it = std::upper_bound(ranges.begin(), ranges.end(), BlockRange{first, UINT64_MAX});
  if (it != ranges.begin()) --it;
  for (; it != ranges.end() && it->first < end; ++it) {
    const uint64_t from = std::max(first, it->first);
    const uint64_t to = std::min(end, it->first + it->second);
    if (from < to) out.emplace_back(from, to - from);
  }
}

}  // namespace

std::vector<BlockRange> XfsBlockUsage::InUse(uint64_t first, uint64_t count) const {
  const uint64_t end = first + count;
  std::vector<BlockRange> out;
  // The group of first decides for the whole range, so callers should pass ranges within one
  // group.
  const uint64_t group = sb_.agblocks != 0 ? first / sb_.agblocks : 0;
  if (group < freeKnown_.size() && freeKnown_[group]) {
    // What the free space leaves out of the range.
    std::vector<BlockRange> free;
    Covered(free_, first, end, free);
    // Collects the gaps between free parts: for blocks 10 to 19 with {12,3} free, {10,2} and
    // {15,5} are in use.
    uint64_t at = first;
    for (const BlockRange& f : free) {
      if (f.first > at) out.emplace_back(at, f.first - at);
      at = f.first + f.second;
    }
    if (at < end) out.emplace_back(at, end - at);
  }
  // Added whether or not the group's free list is known; without one, the claims are the only
  // evidence.
  Covered(used_, first, end, out);
  MergeRanges(out);
  return out;
}

// Not the mere opposite of InUse: in a group whose free list is unknown, InUse may find nothing,
// yet this is false.
bool XfsBlockUsage::Free(uint64_t first, uint64_t count) const {
  const uint64_t group = sb_.agblocks != 0 ? first / sb_.agblocks : 0;
  return group < freeKnown_.size() && freeKnown_[group] && InUse(first, count).empty();
}

}  // namespace vellumar
