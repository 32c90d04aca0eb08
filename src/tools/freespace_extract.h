// Free-space extraction: the free clusters of a FAT32 or NTFS volume copied into a new file,
// back to back (packed) or each at its own byte of the volume (in place, the rest of the
// file left unwritten). A cluster that cannot be read is written as zeros and counted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/progress.h"
#include "core/volume_view.h"
#include "tools/freespace_list.h"

namespace vellumar {

enum class FreeSpaceLayout { kPacked, kInPlace };

struct FreeSpaceResult {
  uint64_t clusters = 0;  // clusters written
  uint64_t bytes = 0;
  uint64_t unreadableBytes = 0;  // of those, bytes that could not be read (written as zeros)
  bool stopped = false;          // the operator stopped it; what was written stays
  bool failed = false;           // the output could not be created or written
  std::string error;
};

// The free clusters of the volume, by the file system its boot sector shows; nullopt (error
// set) for any other volume or one whose tables cannot be used.
std::optional<FreeSpaceList> BuildFreeSpaceList(const VolumeView& volume, std::string* error);

// Copies the clusters of list into a new file at path (created exclusively, never through a
// symbolic link).
FreeSpaceResult ExtractFreeSpace(const VolumeView& volume, const FreeSpaceList& list, const std::string& path,
                                 FreeSpaceLayout layout, Progress& progress);

}  // namespace vellumar
