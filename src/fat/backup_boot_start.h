// A FAT32 volume seen from its backup boot sector. The formatter keeps a copy of the boot
// sector a few sectors into the volume (the boot sector's field at offset 50, 6 as a rule);
// a volume found through that copy, or a region placed on it, starts that many sectors late,
// so the FAT and the clusters lie that much earlier than the copy's counts say.
#pragma once

#include "core/byte_view.h"
#include "core/volume_view.h"
#include "fat/boot_sector.h"

namespace vellumar::fat {

// geometry was read from bootSector, the view's first sector. When no FAT32 table begins
// where its reserved count says but one begins as many sectors earlier as the backup-sector
// field says, the geometry is moved back by that field and true returned. A volume whose
// first FAT sector is merely damaged is left as it stands.
bool CorrectForBackupBootStart(const VolumeView& view, ByteView bootSector, FatGeometry& geometry);

}  // namespace vellumar::fat
