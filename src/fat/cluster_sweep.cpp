#include "fat/cluster_sweep.h"

#include <algorithm>

#include "core/aligned_buffer.h"
#include "fat/fat_format.h"

namespace vellumar::fat {

bool SweepClusters(const VolumeView& view, const FatGeometry& geometry, uint32_t first,
                   const std::function<bool(uint32_t cluster, ByteView bytes)>& examine) {
  const uint64_t clusterBytes = geometry.ClusterBytes();
  AlignedBuffer batch;
  for (uint32_t start = first; start < geometry.clusterLimit; start += kScanBatchClusters) {
    const uint32_t n = std::min<uint32_t>(kScanBatchClusters, geometry.clusterLimit - start);
    batch.Resize(uint64_t{n} * clusterBytes);
    view.Read(geometry.ClusterOffset(start), batch.Span());  // the view zeroes what it cannot read
    const ByteView bytes(batch.data(), batch.size());
    for (uint32_t i = 0; i < n; ++i)
      if (!examine(start + i, bytes.Sub(uint64_t{i} * clusterBytes, clusterBytes))) return false;
  }
  return true;
}

}  // namespace vellumar::fat
