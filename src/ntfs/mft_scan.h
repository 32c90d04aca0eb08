// The sweep of a whole NTFS volume for file records, with Office and JPEG carving where no
// record lies, and the placement of what it finds under the fixed folders.
#pragma once

#include <cstdint>

#include "core/progress.h"
#include "core/volume_view.h"
#include "fs/fs_node.h"
#include "ntfs/ntfs_volume.h"

namespace vellumar {

// 512-byte sectors read per chunk of the sweep: 2 MiB, which a worker examines while they
// still lie in its processor cache.
inline constexpr uint64_t kSweepChunkSectors = 4096;

// Empties root and the volume's indexes, makes the fixed folders "根目录", "零散目录" and
// "扩展目录" children of root, then sweeps every 512-byte sector of the volume in chunks of
// chunkSectors: a sector that starts a valid file record becomes a node placed by its parent
// reference, a compound document or JPEG picture where no record lies becomes a carved file;
// after the sweep (complete or stopped) nodes parked under "根目录" are re-homed. Geometry
// (record and cluster size) comes from volume.geometry. Returns false when stopped.
bool ScanNtfsVolume(const VolumeView& view, NtfsVolume& volume, FsNode& root, Progress& progress,
                    uint64_t chunkSectors = kSweepChunkSectors);

}  // namespace vellumar
