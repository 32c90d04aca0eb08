// The four directory parsers: one entry walk over a buffer of directory entries that turns
// live and deleted entries into nodes, finds deleted folders again and descends into
// folders, with the FAT (following chains) or without it (first clusters only), for FAT32
// and FAT16.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>

#include "core/messages.h"
#include "core/progress.h"
#include "core/volume_view.h"
#include "fat/boot_sector.h"
#include "fat/fat_names.h"
#include "fat/fat_table.h"
#include "fat/fat_tree.h"

namespace vellumar::fat {

// What one scan shares with every parser call it makes.
struct ParseContext {
  const VolumeView& view;
  const FatGeometry& geometry;
  const FatTable* table;  // the parsers with the FAT read it; may be null for the others
  FatTree& tree;
  const OemDecoder& names;
  std::set<uint32_t>& visited;  // directory clusters walked in this scan: each is walked once
  uint32_t& directoryCount;
  Progress& progress;
  bool followChainOnRead = false;  // nodes made may be read through the FAT chain
  int depth = 0;
};

// Each walks the directory entries of buffer (valid bytes only) with parent as the folder
// they belong to; bufferOffset is the volume byte offset of the buffer's first byte (kNoEntry
// when unknown). Return the bytes consumed.
std::size_t ParseFat32Directory(ParseContext& context, std::span<const std::byte> buffer, uint64_t bufferOffset,
                                FsNode& parent);
std::size_t ParseFat32LooseDirectory(ParseContext& context, std::span<const std::byte> buffer, uint64_t bufferOffset,
                                     FsNode& parent);
std::size_t ParseFat16Directory(ParseContext& context, std::span<const std::byte> buffer, uint64_t bufferOffset,
                                FsNode& parent);
std::size_t ParseFat16LooseDirectory(ParseContext& context, std::span<const std::byte> buffer, uint64_t bufferOffset,
                                     FsNode& parent);

// Reads one cluster (zero-filled where unreadable).
std::vector<std::byte> ReadCluster(const VolumeView& view, const FatGeometry& geometry, uint32_t cluster);

// Counts one more directory, shows the count and takes one progress step; true when the
// operator asked to stop.
bool CountDirectory(ParseContext& context);

}  // namespace vellumar::fat
