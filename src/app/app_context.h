// What every window of the workstation shares: the disk list, the devices it reads and the
// disk analysis that fills new disks.
#pragma once

#include "core/device_pool.h"
#include "core/disk_discovery.h"
#include "core/disk_list.h"
#include "partition/discover.h"

namespace vellumar::app {

struct AppContext {
  DevicePool pool;
  DiskList disks;
  DiskAnalysis analysis = StandardDiskAnalysis(pool);
};

}  // namespace vellumar::app
