// Extended partitions: the chain of extended boot records (EBRs) and their logical entries.
#pragma once

#include <cstdint>

#include "core/block_device.h"
#include "core/disk_list.h"
#include "core/records.h"

namespace vellumar {

// Links deeper than this end the chain; real disks stay far below it.
inline constexpr int kMaxExtendedChainDepth = 1024;

// Appends the logical partitions of the extended partition whose first EBR lies at sector
// base (read without a signature check) and of every EBR linked behind it. Links are relative
// to base. counter numbers the "Partition%d" names: the first EBR's own entries take it as it
// is, the chain behind a link starts at counter + 1. An EBR that was already read, one deeper
// than kMaxExtendedChainDepth or one without 0xAA55 ends its branch. Logical partitions that
// are LVM2 physical volumes are handed over to their group in list.
void ReadExtendedPartition(const BlockDevice& device, uint64_t base, DiskInfo& disk, DiskList& list, int counter);

}  // namespace vellumar
