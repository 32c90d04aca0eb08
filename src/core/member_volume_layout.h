// The layout of a volume given by its member extents (PartitionInfo::members): the dynamic-disk
// volumes. Members are taken in key order, which is the volume's order.
#pragma once

#include "core/device_pool.h"
#include "core/layout_mapper.h"
#include "core/records.h"

namespace vellumar {

// Spanned: each member after the one before it. Striped and RAID-5: one segment over every
// member with the stripe unit stripeSectors. A member whose disk is not attached (empty path)
// or cannot be opened is missing. memberLayout kSingle or an unknown layout maps nothing.
VolumeLayout MemberVolumeLayout(const PartitionInfo& volume, DevicePool& pool);

}  // namespace vellumar
