// The whole-volume scans' read of the data area: every cluster from a first one to the end,
// read in batches into one page-aligned buffer.
#pragma once

#include <cstdint>
#include <functional>

#include "core/byte_view.h"
#include "core/volume_view.h"
#include "fat/boot_sector.h"

namespace vellumar::fat {

// Hands each cluster from first below geometry.clusterLimit to examine, in order, with its
// bytes (zeros where the volume cannot be read); ends early when examine returns false.
// False when it ended early.
bool SweepClusters(const VolumeView& view, const FatGeometry& geometry, uint32_t first,
                   const std::function<bool(uint32_t cluster, ByteView bytes)>& examine);

}  // namespace vellumar::fat
