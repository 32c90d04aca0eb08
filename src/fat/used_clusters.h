// The used-cluster set: a deleted picture or document keeps only the low word of its first
// cluster reliably, so its start is looked for among the clusters the high words reach. A
// cluster that starts a live picture or document, or that an earlier deleted one already
// took, is passed over; each further match becomes one more node of the same name.
#pragma once

#include <initializer_list>

#include "core/volume_view.h"
#include "fat/boot_sector.h"
#include "fat/fat_tree.h"

namespace vellumar::fat {

// Chooses the data cluster of every deleted picture and document below the given folders.
// Live files anywhere in the tree, and deleted ones outside these folders, count as used.
void ResolveDeletedStarts(const VolumeView& view, const FatGeometry& geometry, FatTree& tree,
                          std::initializer_list<FsNode*> folders);

}  // namespace vellumar::fat
