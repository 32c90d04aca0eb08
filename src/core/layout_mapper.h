// The mapper of volumes that lie on member extents of one or more devices: a volume's bytes
// as segments, each laid over its members linearly, in stripes or as left-symmetric RAID-5.
// Segments over the same bytes of the volume are copies of each other (the images of a
// mirror). LVM2 logical volumes and dynamic-disk volumes are both read through it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/block_device.h"
#include "core/volume_view.h"

namespace vellumar {

// One member extent: length bytes from byte start of device.
struct LayoutMember {
  const BlockDevice* device = nullptr;  // nullptr: the member is missing
  uint64_t start = 0;
  uint64_t length = 0;
};

enum class LayoutKind : uint8_t {
  kLinear,   // the segment's bytes in order on its one member
  kStriped,  // chunk k on member k mod n, in row k / n of it
  kRaid5,    // left-symmetric: the parity of row r on member n-1-(r mod n), data from the member after it
};

struct LayoutSegment {
  uint64_t start = 0;   // byte of the volume where the segment begins
  uint64_t length = 0;  // bytes
  LayoutKind kind = LayoutKind::kLinear;
  uint64_t chunk = 0;  // stripe unit in bytes (striped, RAID-5)
  // A linear segment has one member, a striped one at least one and a RAID-5 one at least
  // two, both with a chunk size; a segment of another shape (none when it cannot be mapped)
  // reads as missing.
  std::vector<LayoutMember> members;
};

struct VolumeLayout {
  std::vector<LayoutSegment> segments;
  uint64_t size = 0;  // bytes of the volume
};

enum class LayoutHealth : uint8_t {
  kWhole,       // every member present and holding the rows of its segment
  kDegraded,    // a member lacks, yet every byte reads: from another copy, or rebuilt (RAID-5)
  kIncomplete,  // some byte lies on no readable member, in a hole or in no segment
};

// Whether every byte of the volume can be read: it lies in a segment (or one of its copies)
// whose members are present and hold the segment's rows on their devices; a RAID-5 segment
// may lack one member.
LayoutHealth CheckLayout(const VolumeLayout& layout);

// The view of the layout. Bytes that no present member holds (a missing member, a hole
// between segments, a member past its device's end, a RAID-5 row with two members lacking)
// read as zeros and are counted in ReadOutcome::missingBytes; an I/O error sets ok = false
// and the bytes it hid read as zeros, counted there too. A RAID-5 member that cannot give
// its bytes is rebuilt from the others.
std::unique_ptr<VolumeView> OpenLayoutView(VolumeLayout layout);

}  // namespace vellumar
