// The one file-system probe table: every recogniser of a volume's first sectors, the display
// text of each kind, and recognition of a whole volume view.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/volume_view.h"
#include "fs/fs_kind.h"

namespace vellumar {

// What recognition found on a volume.
struct Recognition {
  FsKind kind = FsKind::kNone;
  std::string label;                // UTF-8, "" when the file system has none
  uint32_t sectorSize = 512;        // the file system's own sector (or block) size
  uint64_t sizeSectors = 0;         // the size the file system claims, in 512-byte sectors
  std::vector<FsKind> alsoMatched;  // further probes that matched too (ambiguous volume)
};

// Tries every probe of the table on the start of view. kind kNone when none matched.
Recognition Recognise(const VolumeView& view);

// A volume whose start matches no probe, recognised through a copy of its superblock further
// on (XFS keeps one at the start of every allocation group; a copy counts only at a group
// start of its own geometry). A few sectors are read; kind kNone when no copy is found.
Recognition RecogniseFromCopy(const VolumeView& view);

// The display text of a kind as the table lists it ("FAT32", "NTFS", "EXT4", …); "" for kNone.
std::string_view FsKindText(FsKind kind);

}  // namespace vellumar
