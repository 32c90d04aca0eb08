// The sector reader of a volume: one extent of one disk, or striped, spanned and RAID-5
// (left-symmetric parity) volumes over member disks.
#pragma once

#include <cstdint>

#include "core/block_device.h"
#include "core/device_pool.h"
#include "core/records.h"

namespace vellumar {

// Reads length bytes of a volume into buffer.
// memberLayout 0: handle is the holding disk and offset is the absolute byte offset on it
// (the caller starts at startSector × 512 and adds what it read). Other layouts: handle may
// be null, offset is the byte offset inside the volume and member disks come from pool.
// bytesRead is set to 0 on entry and then to the count placed in buffer.
// A member whose disk is missing (empty path) fails the call, except in RAID-5, where it is
// rebuilt from the others, and except when missingBytes is given: then its bytes read as
// zeros and are counted there.
bool ReadVolume(const BlockDevice* handle, std::byte* buffer, uint64_t length, uint64_t& bytesRead,
                uint64_t offset, const PartitionInfo& partition, DevicePool& pool,
                uint64_t* missingBytes = nullptr);

}  // namespace vellumar
