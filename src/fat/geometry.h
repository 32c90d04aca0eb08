// The geometry of a FAT volume: from its boot sector, or, when the boot sector fails its
// check, from what an earlier scan found, or by searching the reserved area, the FATs and the
// first directories.
#pragma once

#include "core/volume_view.h"
#include "fat/boot_sector.h"

namespace vellumar::fat {

// geometry holds what an earlier scan found (fatSectors 0 when nothing); on success it holds
// the volume's geometry, completed against the volume's length.
bool ReadFatGeometry16(const VolumeView& view, FatGeometry& geometry);
bool ReadFatGeometry32(const VolumeView& view, FatGeometry& geometry);

}  // namespace vellumar::fat
