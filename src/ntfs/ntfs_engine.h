// The NTFS engine behind the file-system interface: the open reads the master file table
// through its own runs, the MFT scan sweeps every sector of the volume for file records and
// carves JPEG pictures and Office documents where none lies.
#pragma once

#include <memory>

#include "core/messages.h"
#include "core/volume_view.h"
#include "fs/fs_engine.h"

namespace vellumar {

// The engine over view; view and messages must outlive it.
std::unique_ptr<FsEngine> MakeNtfsEngine(const VolumeView& view, Messages& messages);

}  // namespace vellumar
