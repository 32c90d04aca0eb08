// Volume labels that lie outside the first sectors: FAT32 and FAT16 root-directory entries,
// the NTFS $Volume record and the exFAT label entry. Each reads through the volume view;
// boot is the volume's first sector, already read.
#pragma once

#include <string>

#include "core/byte_view.h"
#include "core/volume_view.h"

namespace vellumar {

std::string Fat32Label(const VolumeView& view, ByteView boot);
std::string Fat16Label(const VolumeView& view, ByteView boot);
std::string NtfsLabel(const VolumeView& view, ByteView boot);
std::string ExfatLabel(const VolumeView& view, ByteView boot);

}  // namespace vellumar
