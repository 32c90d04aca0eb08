/*
 * Rebases a searched partition's disk-wide sector numbers to the volume's start; a record that
 * fails a check yields the default findings, never half-filled ones.
 */
#include "fs/search_findings.h"

namespace vellumar {

SearchFindings FindingsOf(const VolumeRef& volume) {
  SearchFindings findings;
  const PartitionInfo* p = volume.partition;
  if (volume.disk == nullptr || p == nullptr || p->foundBySearch != 1 || p->sectorsPerCluster == 0) return findings;
  if (p->fsKind == FsKind::kNtfs) {
    // Testing the lower bound first keeps the unsigned subtraction from wrapping; with start 2048
    // and count 1000, 3047 passes as 999.
    if (p->mftStartSector <= p->startSector || p->mftStartSector - p->startSector >= p->sectorCount) return findings;
    findings.inferred = true;
    findings.sectorsPerCluster = p->sectorsPerCluster;
    findings.mftStartSector = p->mftStartSector - p->startSector;
    return findings;
  }
  if (p->fatSectors == 0 || p->clusterBase < p->startSector) return findings;
  findings.inferred = true;
  findings.sectorsPerCluster = p->sectorsPerCluster;
  findings.clusterBase = p->clusterBase - p->startSector;
  findings.fatSectors = p->fatSectors;
  const std::set<uint64_t>& all = volume.disk->dirSectorCandidates;
  // The set is sorted, so the walk stops at the first sector past the volume.
  for (auto s = all.lower_bound(p->startSector); s != all.end() && *s - p->startSector < p->sectorCount; ++s)
    findings.dirSectorCandidates.insert(*s - p->startSector);
  return findings;
}

}  // namespace vellumar
