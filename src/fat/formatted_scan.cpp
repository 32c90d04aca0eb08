/*
 * Rebuilds a tree by looking for clusters that begin like a directory and adding a folder named by
 * its cluster for those found. ScanFormatted settles the geometry, empties the root folder, then
 * passes clusters to FormattedScan::Examine, taken either from the sectors the partition search
 * recorded or from a sweep of the data area. Examine adds the folder and has the loose-directory
 * parser fill it. Once the clusters are done or the operator stops, ResolveDeletedStarts goes over
 * the new tree.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "fat/cluster_sweep.h"
#include "fat/directory_parser.h"
#include "fat/fat_format.h"
#include "fat/fat_scans.h"
#include "fat/geometry.h"
#include "fat/used_clusters.h"

namespace vellumar::fat {

// Needs "." at the first entry and ".." at the second, 32 bytes on. FAT32 wants both size fields
// zero (offsets 28 and 60); FAT16 wants the second entry's high cluster word (52) and size (60)
// zero.
bool LooksLikeDirectoryStart(ByteView b, bool fat32) {
  if (b.U8(0) != '.' || !b.Matches(32, "..")) return false;
  return fat32 ? b.U32Le(28) == 0 && b.U32Le(60) == 0 : b.U16Le(52) == 0 && b.U16Le(60) == 0;
}

namespace {

class FormattedScan {
 public:
  FormattedScan(FatVolumeState& state, const OemDecoder& names, Progress& progress, FsNode& root)
      : state_(state), root_(root), context_{state.view, state.geometry, nullptr,  state.tree, names,
                                             visited_,   count_,         progress, false} {}

  // Examines one cluster; false when the operator asked to stop.
  bool Examine(uint32_t cluster, ByteView bytes) {
    if (LooksLikeDirectoryStart(bytes, state_.geometry.fat32) && !visited_.count(cluster)) {
      FatNode record;
      record.flags = node_type::kFolder;
      record.firstCluster = cluster;
      record.dataCluster = cluster;
      record.origin = FatOrigin::kFolderStart;
      // Adding at the back keeps the folders in the order they are examined; Add would otherwise
      // put each new one first.
      FsNode& folder = state_.tree.Add(root_, record, std::to_string(cluster), nullptr, true);
      ++count_;
      context_.progress.SetStatus(MessageText::Format("%1 项被找到", count_));
      const std::span<const std::byte> span(bytes.data(), bytes.size());
      const uint64_t offset = state_.geometry.ClusterOffset(cluster);
      if (state_.geometry.fat32)
        ParseFat32LooseDirectory(context_, span, offset, folder);
      else
        ParseFat16LooseDirectory(context_, span, offset, folder);
    }
    context_.progress.Step();
    return !context_.progress.StopRequested();
  }

 private:
  FatVolumeState& state_;
  FsNode& root_;
  std::set<uint32_t> visited_;
  uint32_t count_ = 0;
  // Initialised from visited_ and count_, so it must stay declared after them.
  ParseContext context_;
};

bool ScanFormatted(FatVolumeState& state, const OemDecoder& names, Progress& progress) {
  const bool found =
      state.fat32 ? ReadFatGeometry32(state.view, state.geometry) : ReadFatGeometry16(state.view, state.geometry);
  // Returning before ResetFixed leaves the earlier tree untouched when no geometry is found.
  if (!found) return false;
  const FatGeometry& g = state.geometry;
  // The FAT16 root directory lies before the data area and has no cluster, hence 0.
  const uint32_t rootCluster = g.fat32 ? g.rootCluster : 0;
  FsNode& root = state.tree.ResetFixed(FixedFolder::kRoot, rootCluster, false);
  FormattedScan scan(state, names, progress, root);
  const uint64_t clusterBytes = g.ClusterBytes();
  if (state.foundBySearch && !state.dirSectorCandidates.empty()) {
    progress.BeginRange(state.dirSectorCandidates.size(), 1);
    const uint64_t dataStart = g.dataStartSector * g.bytesPerSector;
    for (const uint64_t sector : state.dirSectorCandidates) {
      const uint64_t offset = sector * 512;
      // The first test also protects the unsigned subtraction. With the data start at sector 600
      // and 8 sectors per cluster, sector 616 gives cluster 4, while 617 is skipped because no
      // cluster starts there.
      if (offset < dataStart || (offset - dataStart) % clusterBytes != 0) continue;
      const uint64_t cluster = 2 + (offset - dataStart) / clusterBytes;
      if (cluster >= g.clusterLimit) continue;
      const std::vector<std::byte> bytes = ReadCluster(state.view, g, static_cast<uint32_t>(cluster));
      if (!scan.Examine(static_cast<uint32_t>(cluster), ByteView(bytes))) break;
    }
  } else {
    // A FAT32 sweep starts just after the root cluster: root 2 gives 3. An unknown root of 0 gives
    // 2, the first data cluster.
    const uint32_t first = std::max<uint32_t>(kFirstDataCluster, g.fat32 ? rootCluster + 1 : kFirstDataCluster);
    // The check keeps the unsigned difference from wrapping when no cluster is left to sweep.
    if (first < g.clusterLimit) progress.BeginRange(g.clusterLimit - first, 1);
    SweepClusters(state.view, g, first,
                  [&scan](uint32_t cluster, ByteView bytes) { return scan.Examine(cluster, bytes); });
  }
  // A stopped scan also comes through here and returns true, keeping the folders found so far.
  ResolveDeletedStarts(state.view, g, state.tree, {&root});
  return true;
}

}  // namespace

bool ScanFormattedFat16(FatVolumeState& state, const OemDecoder& names, Progress& progress) {
  // ScanFormatted picks the geometry reader by this flag, so it has to be set first.
  state.fat32 = false;
  return ScanFormatted(state, names, progress);
}

bool ScanFormattedFat32(FatVolumeState& state, const OemDecoder& names, Progress& progress) {
  state.fat32 = true;
  return ScanFormatted(state, names, progress);
}

}  // namespace vellumar::fat
