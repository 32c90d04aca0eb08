/*
 * Opens a FAT volume into its tree in a fixed order: geometry, allocation table, root directory,
 * then the start clusters of deleted files. Each step leaves its result in the shared
 * FatVolumeState. Without a geometry the open fails, but a table that won't load is replaced by
 * zeros and the walk goes on.
 */
#include <vector>

#include "fat/backup_boot_start.h"
#include "fat/directory_parser.h"
#include "fat/fat_format.h"
#include "fat/fat_scans.h"
#include "fat/geometry.h"
#include "fat/used_clusters.h"

namespace vellumar::fat {

namespace {

// The geometry of the boot sector as it stands (its fields are used even when it fails the
// strict check), else what the geometry search finds.
bool GeometryForFatWalk(FatVolumeState& state) {
  std::vector<std::byte> boot(512);
  state.view.Read(0, boot);
  FatGeometry decoded;
  // A volume found by search skips its boot sector, and the geometry search starts from what
  // state.geometry already holds.
  if (!state.foundBySearch && DecodeBootSector(ByteView(boot), state.fat32, decoded) &&
      CompleteGeometry(decoded, state.view.Size())) {
    CorrectForBackupBootStart(state.view, ByteView(boot), decoded);
    state.geometry = decoded;
    return true;
  }
  return state.fat32 ? ReadFatGeometry32(state.view, state.geometry) : ReadFatGeometry16(state.view, state.geometry);
}

}  // namespace

bool LoadFatTable(FatVolumeState& state) {
  if (!GeometryForFatWalk(state)) return false;
  // A table already loaded is kept, though the geometry is worked out anew on each call.
  if (!state.table.loaded()) {
    if (state.foundBySearch || !state.table.Load(state.view, state.geometry)) state.table.LoadZeros(state.geometry);
  }
  return true;
}

bool OpenFatTree(FatVolumeState& state, const OemDecoder& names, Progress& progress) {
  if (!LoadFatTable(state)) return false;
  const FatGeometry& g = state.geometry;
  const uint32_t rootCluster = g.fat32 ? (g.rootCluster ? g.rootCluster : kFirstDataCluster) : 0;
  FsNode& root = state.tree.ResetFixed(FixedFolder::kRoot, rootCluster, false);
  std::set<uint32_t> visited;
  uint32_t count = 0;
  ParseContext context{state.view, g, &state.table, state.tree, names, visited, count, progress, true};
  if (g.fat32) {
    // The insert into visited ends a looping chain: for 5, 9, 5 the second 5 is refused.
    for (uint32_t c = rootCluster; g.Usable(c) && visited.insert(c).second; c = state.table.Next(c)) {
      const std::vector<std::byte> bytes = ReadCluster(state.view, g, c);
      if (CountDirectory(context)) break;
      ParseFat32Directory(context, bytes, g.ClusterOffset(c), root);
      if (progress.StopRequested()) break;
    }
  } else {
    std::vector<std::byte> bytes(g.RootRegionBytes());
    state.view.Read(g.RootRegionOffset(), bytes);
    if (!CountDirectory(context)) ParseFat16Directory(context, bytes, g.RootRegionOffset(), root);
  }
  state.liveDirectories = visited;
  state.opened = true;
  // Runs last because it needs the clusters of the live files in the finished tree.
  ResolveDeletedStarts(state.view, g, state.tree, {&root});
  return true;
}

}  // namespace vellumar::fat
