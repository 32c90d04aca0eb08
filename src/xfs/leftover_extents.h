// The extent map a freed inode still holds. The free path sets mode 0, the extent count 0 and
// di_forkoff 0 but leaves the fork's bytes: extent records stay where they were (read until a
// zero or implausible one), and a former btree file keeps its bmdr root, whose pointer
// position depends on the fork size it had. Inodes of chunks that left the inode btree keep
// their whole pre-delete image and are read by their own map.
#pragma once

#include <cstdint>
#include <vector>

#include "core/byte_view.h"
#include "core/volume_view.h"
#include "xfs/extent.h"
#include "xfs/inode.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

struct XfsLeftoverMap {
  std::vector<XfsExtent> extents;  // sorted by logical block, none overlapping another
  bool fromBtree = false;          // found through a bmdr root and its bmbt blocks
  bool beyondVolume = false;       // a record that continued the map pointed outside the volume
};

// The extents of a freed inode (or of an intact image found in a freed chunk). Every extent
// lies inside one group and the volume. A btree root is accepted only for a candidate fork
// size whose every pointer leads to a bmbt block one level down ("BMAP"; v5 "BMA3" with
// owner = number).
XfsLeftoverMap LeftoverExtents(const CXfsVolume& volume, const VolumeView& view, const XfsInode& inode,
                               uint64_t number);

}  // namespace vellumar
