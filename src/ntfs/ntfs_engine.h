// The NTFS engine behind the file-system interface: the open reads the master file table
// through its own runs, the MFT scan sweeps every sector of the volume for file records and
// carves JPEG pictures and Office documents where none lies.
#pragma once

#include <memory>

#include "core/messages.h"
#include "core/volume_view.h"
#include "fs/fs_engine.h"

namespace vellumar {

// What the lost-partition search saw of a volume whose boot sector it did not find: the
// volume sector of its MFT's record 0 (1024-byte records, 512-byte sectors) and its cluster
// size in sectors. sectorsPerCluster 0: no hint.
struct NtfsMftHint {
  uint64_t mftSector = 0;
  uint32_t sectorsPerCluster = 0;
};

// The engine over view; view and messages must outlive it. The geometry comes from the boot
// sector, else its copy, else the hint.
std::unique_ptr<FsEngine> MakeNtfsEngine(const VolumeView& view, Messages& messages, NtfsMftHint hint = {});

}  // namespace vellumar
