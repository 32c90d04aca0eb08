// Delivers a FAT file node's bytes to a sink: along its FAT chain, or from consecutive
// clusters (deleted and carved files, and live files when the FAT is not to be followed).
#pragma once

#include "core/volume_view.h"
#include "fat/boot_sector.h"
#include "fat/fat_node.h"
#include "fat/fat_table.h"
#include "fs/fs_engine.h"

namespace vellumar::fat {

// Follows the chain from the first cluster; a chain that ends, leaves the volume or loops
// before the size is reached leaves the rest unreadable.
NodeReadResult WriteFatChain(const VolumeView& view, const FatGeometry& geometry, const FatTable& table,
                             const FatNode& record, ByteSink& sink);

// Reads the size from consecutive clusters from the data cluster; what lies beyond the
// volume's clusters is unreadable.
NodeReadResult WriteFatContiguous(const VolumeView& view, const FatGeometry& geometry, const FatNode& record,
                                  ByteSink& sink);

}  // namespace vellumar::fat
