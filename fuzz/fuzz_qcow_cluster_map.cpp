// The QCOW2 cluster map on any bytes: the header, the L1 table and the L2 tables it reaches,
// queried over the first clusters and a spread across the disk it claims.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/block_device.h"
#include "core/qcow_cluster_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  auto file = std::make_shared<vellumar::MemoryDevice>(std::vector<std::byte>(bytes, bytes + size), "fuzz.qcow2");
  std::optional<vellumar::QcowClusterMap> map = vellumar::QcowClusterMap::Read(file);
  if (!map) return 0;
  std::vector<vellumar::QcowClusterMap> chain;
  chain.push_back(std::move(*map));
  const uint64_t disk = chain.front().VirtualSize();
  for (uint64_t at : {uint64_t{0}, disk / 7, disk / 2, disk > 4096 ? disk - 4096 : 0})
    vellumar::QcowRangeCut(chain, at, std::min<uint64_t>(1 << 20, disk - at));
  return 0;
}
