// GUID partition tables behind a protective MBR entry (type 0xEE).
#pragma once

#include <cstdint>
#include <string>

#include "core/block_device.h"
#include "core/byte_view.h"
#include "core/disk_list.h"
#include "core/records.h"

namespace vellumar {

// Bounds the header's entry count and entry size must keep.
inline constexpr uint32_t kMaxGptEntries = 128;
inline constexpr uint32_t kMinGptEntryBytes = 128;

enum class GptOutcome {
  kRead,      // the entries were walked (there may have been none in use)
  kRefused,   // entry size below 128 or an entry array beyond the device: nothing listed
  kStopDisk,  // more than 128 entries: the analysis of this disk ends here
};

// A type or partition GUID in its text form, e.g. "0FC63DAF-8483-4772-8E79-3D69D8477DE4" (the
// first three groups are stored little-endian).
std::string GuidText(ByteView guid);

// Reads the header at headerSector and appends one record per entry whose type GUID is not
// all zero, walking every entry up to the count. Each entry is identified by its content
// (FAT32, FAT16, NTFS, exFAT, XFS, ext, HFS, first test winning) whatever its type; Linux
// filesystem and Linux LVM entries are also offered to the LVM2 label reader. counter numbers
// the records and grows by one per record.
GptOutcome ReadGpt(const BlockDevice& device, uint64_t headerSector, DiskInfo& disk, DiskList& list, int& counter);

}  // namespace vellumar
