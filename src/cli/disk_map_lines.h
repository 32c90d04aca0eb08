// The disk map that `disks` prints under each disk's heading on a terminal: the bar as a line
// of letters as wide as the terminal (a letter per file system, '.' for free space, lower case
// for volumes the search found, '|' where the disk ends when entries reach past it), a line
// for each further lane of overlapping entries or found volumes, the legend, and the names of
// entries that overlap.
#pragma once

#include <string>
#include <vector>

#include "core/records.h"

namespace vellumar::cli {

// The lines for disk (diskSectors long) on a terminal columns wide; colour adds the map's
// colours as terminal escapes. None when the disk has nothing to draw.
std::vector<std::string> DiskMapLines(const DiskInfo& disk, uint64_t diskSectors, int columns, bool colour);

// Colours unless NO_COLOR is set or TERM is "dumb".
bool TerminalColours();

}  // namespace vellumar::cli
