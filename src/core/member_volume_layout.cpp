/*
 * Builds a volume layout in two steps: each recorded member becomes a byte range with its device,
 * then the ranges are joined as the volume's layout kind asks. A member whose sectors overflow a
 * byte offset stays as an empty entry, which keeps the order of the others.
 */
#include "core/member_volume_layout.h"

#include <limits>

namespace vellumar {

VolumeLayout MemberVolumeLayout(const PartitionInfo& volume, DevicePool& pool) {
  const uint64_t b = volume.bytesPerSector ? volume.bytesPerSector : SECTOR_SIZE;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  VolumeLayout layout;
  // An overflowing size is cut to the largest whole number of sectors, 2^64 - 512 for 512-byte
  // sectors.
  layout.size = volume.sectorCount <= kMax / b ? volume.sectorCount * b : kMax / b * b;
  std::vector<LayoutMember> members;
  for (const auto& [key, m] : volume.members) {
    LayoutMember place;
    if (m.startSector <= kMax / b && m.sectorCount <= kMax / b) {
      place.start = m.startSector * b;
      place.length = m.sectorCount * b;
      if (!m.path.empty()) place.device = pool.Get(m.path);
    }
    members.push_back(place);
  }
  switch (volume.memberLayout) {
    case member_layout::kSpanned: {
      uint64_t at = 0;
      for (const LayoutMember& m : members) {
        if (m.length > kMax - at) break;
        layout.segments.push_back({at, m.length, LayoutKind::kLinear, 0, {m}});
        // A member without a device still advances the position by its length, so the ones after
        // it stay in place.
        at += m.length;
      }
      break;
    }
    case member_layout::kStriped:
    case member_layout::kRaid5: {
      LayoutSegment s;
      s.length = layout.size;
      s.kind = volume.memberLayout == member_layout::kStriped ? LayoutKind::kStriped : LayoutKind::kRaid5;
      s.chunk = uint64_t{volume.stripeSectors} * b;
      s.members = std::move(members);
      layout.segments.push_back(std::move(s));
      break;
    }
    default: break;
  }
  return layout;
}

}  // namespace vellumar
