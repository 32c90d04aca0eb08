/*
 * Sums runs of free clusters and grows them one cluster at a time: adding 5, 6, 9 gives {5, 2},
 * {9, 1}.
 */
#include "tools/freespace_list.h"

namespace vellumar {

uint64_t FreeSpaceList::FreeClusters() const {
  uint64_t count = 0;
  for (const ClusterRun& run : runs) count += run.count;
  return count;
}

void FreeSpaceList::AddFree(uint64_t cluster) {
  if (!runs.empty() && runs.back().first + runs.back().count == cluster)
    ++runs.back().count;
  else
    runs.push_back({cluster, 1});
}

}  // namespace vellumar
