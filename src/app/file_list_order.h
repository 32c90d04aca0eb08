// The orders of the file list: by the value of one column, folders before files in either
// direction, rows of equal value in their directory order.
#pragma once

#include <Qt>
#include <string_view>
#include <vector>

#include "fs/fs_node.h"

namespace vellumar::app {

// Names as a person orders them: letters without regard to ASCII case, runs of digits by
// their value ("f2" before "f10"); names equal so are ordered by their raw bytes. <0, 0, >0.
int CompareNames(std::string_view a, std::string_view b);

// Sorts rows, given in directory order, by column (0 name, 1 status, 2 size, 3-5 times,
// 6 number, 7 parent's number). topFolders: the rows are shown as the volume item's
// folders (size 0, every time column the change time) and are ordered by what is shown.
void SortRows(std::vector<FsNode*>& rows, int column, Qt::SortOrder order, bool topFolders);

}  // namespace vellumar::app
