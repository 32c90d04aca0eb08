// The disk test of the disk tools: the disk-list row they were given must be a disk's.
#pragma once

#include "core/records.h"

class QWidget;

namespace vellumar::app {

struct DiskRow;

// The disk of a disk row; nullptr with "没有选择磁盘" (no row) or notDiskText (a volume row,
// a group) shown in a box captioned "error".
DiskInfo* SelectedDisk(QWidget* owner, const DiskRow* selected, const char* notDiskText);

}  // namespace vellumar::app
