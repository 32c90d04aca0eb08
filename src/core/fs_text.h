// The file-system text the disk list shows for a volume.
#pragma once

#include <string>

#include "core/records.h"

namespace vellumar {

// By typeByte: 0x04, 0x06, 0x0E "FAT16"; 5 "exFAT"; 0x07, 0x0D "NTFS"; 0x0B, 0x0C "FAT32";
// 25 the Apple fsName; 0x83 the fsMarker ("SGI XFS", "EXT4", …); anything else "".
std::string FileSystemText(const PartitionInfo& partition);

// "LVM" for a volume group record, else "".
std::string DiskFileSystemText(const DiskInfo& disk);

}  // namespace vellumar
