// Apple partition maps (driver descriptor "ER" at block 0, "PM" entries from block 1) and HFS
// volumes on a whole disk. All fields are big-endian.
#pragma once

#include <cstdint>
#include <string>

#include "core/block_device.h"
#include "core/byte_view.h"
#include "core/records.h"

namespace vellumar {

struct HfsKindLabel {
  uint32_t kind = 0;  // hfsKind: 1 HFS, 2 HFS+, 3 HFSX, 4 HFS+ in an HFS wrapper, 0 none
  std::string label;
};

// Classifies the volume that starts at firstBlock (units of blockSize) by its header at byte
// 1024: HFS gives its volume name, HFS+ "only hfs+", HFSX "HFSX".
HfsKindLabel ReadHfsKind(const BlockDevice& device, uint64_t firstBlock, uint32_t blockSize);

// Reads the map of a disk whose sector 0 (sector0) starts with "ER": sets the disk's
// sectorSize, sizeBytes and mapEntryCount and appends one record per Apple_HFS, Apple_HFSX or
// Apple_HFS+ entry with a name. 0 when the map was read; -1 when block 1 is no map entry or
// the block size is not a multiple of 512.
int ReadApplePartitionMap(const BlockDevice& device, DiskInfo& disk, ByteView sector0);

// An HFS or HFS+ volume on the whole disk; block is byte 1024 of the disk. Appends at most one
// record.
void ReadWholeDiskHfs(DiskInfo& disk, ByteView block);

}  // namespace vellumar
