// Windows dynamic disks: the private header and database (LDM) at the end of the disk.
#pragma once

#include "core/block_device.h"
#include "core/disk_list.h"
#include "core/records.h"

namespace vellumar {

// Reads the disk's private header and database; builds or extends the disk-group record in
// list. True when the group's volumes were built or the disk was attached to its group.
bool AnalyseDynamicDisk(const BlockDevice& device, DiskInfo& disk, DiskList& list);

}  // namespace vellumar
