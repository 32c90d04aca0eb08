// Turns the first sectors of a disk or image into PartitionInfo records: MBR with its
// extended chain, GPT, a volume at sector 0, Apple maps; hands volume managers over.
#pragma once

#include "core/block_device.h"
#include "core/disk_list.h"
#include "core/records.h"

namespace vellumar {

// Fills disk.partitions from the device. May append group records (LVM2, dynamic disks) to
// list and set the disk's group fields. Every read is bounded by the device size.
void AnalyseDisk(const BlockDevice& device, DiskInfo& disk, DiskList& list);

}  // namespace vellumar
