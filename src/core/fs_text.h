// The file-system text the disk list shows for a volume.
#pragma once

#include <string>

#include "core/records.h"

namespace vellumar {

// The Apple classification (fsName) of HFS records, else the display text of the recognised
// kind (fsMarker, set from the probe table); "" when nothing was recognised.
std::string FileSystemText(const PartitionInfo& partition);

// "LVM" for a volume group record, else "".
std::string DiskFileSystemText(const DiskInfo& disk);

}  // namespace vellumar
