// The ordinary open of an NTFS volume: the master file table read through its own runs, every
// record in turn, placed by parent references.
#pragma once

#include <string>

#include "core/progress.h"
#include "core/volume_view.h"
#include "fs/fs_node.h"
#include "ntfs/ntfs_volume.h"

namespace vellumar {

// Reads record 0 (its mirror copy when it fails) at the boot sector's MFT cluster and keeps
// its data runs in volume.mftRuns. volume.geometry must come from the boot sector. False, with
// error, when neither copy gives a usable run list.
bool LoadMftRuns(const VolumeView& view, NtfsVolume& volume, std::string* error);

// LoadMftRuns, then every record the runs hold, read in large blocks, becomes nodes as the
// sweep makes them; parked nodes are re-homed at the end (also when stopped). False, with
// error, when the runs cannot be loaded or the stop was requested.
bool OpenNtfsMft(const VolumeView& view, NtfsVolume& volume, FsNode& root, Progress& progress, std::string* error);

}  // namespace vellumar
