/*
 * Bundles the partition pass and the logical-volume pass as callbacks; the second lambda captures
 * pool by reference and reads through it when called.
 */
#include "partition/discover.h"

#include "partition/analyse_disk.h"
#include "partition/lvm.h"

namespace vellumar {

DiskAnalysis StandardDiskAnalysis(DevicePool& pool) {
  DiskAnalysis analysis;
  analysis.analyseDisk = [](const BlockDevice& device, DiskInfo& disk, DiskList& list) {
    AnalyseDisk(device, disk, list);
  };
  analysis.identifyLogicalVolumes = [&pool](DiskList& list) { IdentifyLogicalVolumes(list, pool); };
  return analysis;
}

}  // namespace vellumar
