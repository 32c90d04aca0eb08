// Volume labels of FAT32, FAT16, NTFS, ext and exFAT volumes.
#pragma once

#include <cstdint>
#include <string>

#include "core/block_device.h"

namespace vellumar {

// The label of the volume whose boot sector lies at startSector (512-byte units), read the
// way its typeByte says: 11/12 FAT32, 4/6/14 FAT16, 7/13 NTFS, 0x83 ext, 5 exFAT. Empty when
// none is found or the type has no label reader.
std::string ReadVolumeLabel(const BlockDevice& device, uint64_t startSector, uint8_t typeByte);

}  // namespace vellumar
