// The standard disk analysis for discovery: partition tables and file systems, then the
// file systems of LVM2 logical volumes.
#pragma once

#include "core/device_pool.h"
#include "core/disk_discovery.h"

namespace vellumar {

// AnalyseDisk for every disk; IdentifyLogicalVolumes, reading through pool, at the end.
// pool must outlive the returned value.
DiskAnalysis StandardDiskAnalysis(DevicePool& pool);

}  // namespace vellumar
