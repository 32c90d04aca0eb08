// What the lost-partition search recorded of a volume it inferred from the structures it saw
// (foundBySearch 1: no boot sector or superblock describes it), handed to the engine that
// opens the volume. Sector numbers count 512-byte sectors from the volume's first sector.
#pragma once

#include <cstdint>
#include <set>

#include "core/volume_opener.h"

namespace vellumar {

struct SearchFindings {
  bool inferred = false;  // the fields below are the search's; otherwise they are empty
  uint32_t sectorsPerCluster = 0;
  uint64_t clusterBase = 0;                // FAT: sector of cluster 0
  uint32_t fatSectors = 0;                 // FAT: length of one allocation table, as the search estimated it
  uint64_t mftStartSector = 0;             // NTFS: sector of the master file table's record 0
  std::set<uint64_t> dirSectorCandidates;  // FAT: sectors of the volume where a directory began
};

// The findings of a listed volume: empty unless the search inferred it. A FAT volume's
// cluster base lies at or after its start, and it gets the disk's directory sectors that lie
// inside it; an NTFS volume's MFT lies inside it.
SearchFindings FindingsOf(const VolumeRef& volume);

}  // namespace vellumar
