// The free clusters of a FAT32 or NTFS volume, as its allocation table or bitmap gives them,
// and where each cluster lies in the volume.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellumar {

struct ClusterRun {
  uint64_t first = 0;  // cluster number
  uint64_t count = 0;
  bool operator==(const ClusterRun&) const = default;
};

struct FreeSpaceList {
  std::string fs;  // "FAT32" or "NTFS"
  uint64_t clusterBytes = 0;
  uint64_t firstCluster = 0;          // number of the first cluster of the data area (FAT32: 2)
  uint64_t dataStartByte = 0;         // byte of the volume where that cluster begins
  std::vector<ClusterRun> runs;       // ascending, not touching
  uint64_t unreadableTableBytes = 0;  // bytes of the table or bitmap that could not be read:
                                      // whether their clusters are free is not known

  uint64_t ClusterByte(uint64_t cluster) const { return dataStartByte + (cluster - firstCluster) * clusterBytes; }
  uint64_t FreeClusters() const;
  // Appends cluster to the runs (clusters come in ascending order).
  void AddFree(uint64_t cluster);
};

}  // namespace vellumar
