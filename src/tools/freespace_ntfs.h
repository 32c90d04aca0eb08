// Free clusters of an NTFS volume: the 0 bits of the $Bitmap file's data below the volume's
// cluster count. Every run of the bitmap is read, mapped through its whole run list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_view.h"
#include "core/volume_view.h"
#include "ntfs/data_runs.h"
#include "tools/freespace_list.h"

namespace vellumar {

struct NtfsGeometry {
  uint32_t bytesPerSector = 0;
  uint64_t clusterBytes = 0;
  uint64_t clusterCount = 0;  // whole clusters of the volume's sectors
  uint64_t mftCluster = 0;
  uint64_t recordBytes = 0;  // of a file record
};

std::optional<NtfsGeometry> ParseNtfsGeometry(ByteView boot, std::string* error);

// Decodes a run list: header byte (low digit: bytes of the length, high digit: bytes of the
// signed offset from the previous run's cluster; 0 offset bytes: sparse), ended by a 0
// header. nullopt (error set) when a run leaves the bytes, has no length or lands below 0.
std::optional<std::vector<DataRun>> DecodeRunList(ByteView runs, std::string* error);

// The unnamed non-resident $DATA attribute of a file record whose fix-ups are applied: its
// run list and its data size.
struct NonResidentData {
  ByteView runList;
  uint64_t dataSize = 0;
};
std::optional<NonResidentData> FindUnnamedData(ByteView record, std::string* error);

// The free clusters of the NTFS volume. Bitmap bytes that cannot be read are counted; their
// clusters are left out, and so are clusters past the end of the volume's bytes.
std::optional<FreeSpaceList> BuildNtfsFreeList(const VolumeView& volume, std::string* error);

}  // namespace vellumar
