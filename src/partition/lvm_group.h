// A volume group's metadata text turned into its group record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/logical_volume_view.h"
#include "core/records.h"
#include "partition/lvm_text.h"

namespace vellumar {

struct LvmGroupParse {
  DiskInfo group;            // kind 1 with the logical volumes; member fields of memberId's PV
  uint64_t seqno = 0;        // metadata generation
  bool memberFound = false;  // the group lists the physical volume memberId
};

// Reads the volume-group section of a parsed text. memberId is the UUID of the physical
// volume whose label led here. Every physical volume listed becomes one of groupMembers. Only visible logical volumes
// are listed. A mirrored segment (mirror, raid1) is given as the extents of each of its images in turn: segments that
// cover the same extents of a volume are copies of each other. Segments whose type this
// reader cannot map keep their extents but no stripes. nullopt when the text holds no
// volume group.
std::optional<LvmGroupParse> ParseVolumeGroup(const LvmSection& root, std::string_view memberId);

}  // namespace vellumar
