// The free space of an allocation group, from its by-block free-space btree (AGF root,
// "ABTB"/"AB3B" blocks, records {startblock u32, blockcount u32}).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/progress.h"
#include "core/volume_view.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

// AGF (sector 1 of a group) fields the reader checks.
namespace xfs_agf {
inline constexpr std::size_t kSeqno = 8;
inline constexpr std::size_t kBnoRoot = 16;
inline constexpr std::size_t kBnoLevel = 28;
inline constexpr std::size_t kUuid = 64;   // v5
inline constexpr std::size_t kCrc = 216;   // v5, over one sector
}  // namespace xfs_agf

// Free extents of a group as {agbno, blocks}, in block order. False, with out as it was, when
// the AGF or a btree block fails its checks, or a record lies outside the group or overlaps
// the one before.
bool FreeExtentsOfGroup(const CXfsVolume& volume, const VolumeView& view, uint32_t group,
                        std::vector<std::pair<uint32_t, uint32_t>>& out, Progress& progress);

}  // namespace vellumar
