// The ways a FAT volume's tree is built: the open (the directory tree from the root through
// the FAT, deleted entries included), the formatted-volume scan and the deleted-files scan.
#pragma once

#include <cstdint>
#include <set>

#include "core/progress.h"
#include "core/volume_view.h"
#include "fat/boot_sector.h"
#include "fat/fat_names.h"
#include "fat/fat_table.h"
#include "fat/fat_tree.h"

namespace vellumar::fat {

// What a scan works on, kept by the engine between scans.
struct FatVolumeState {
  const VolumeView& view;
  bool fat32 = false;
  FatGeometry geometry;  // what the last scan found (fatSectors 0: nothing yet)
  FatTable table;        // the first FAT, loaded once
  FatTree tree;
  bool foundBySearch = false;              // the volume was found by the lost-partition search
  std::set<uint64_t> dirSectorCandidates;  // volume 512-byte sectors that began a directory
  std::set<uint32_t> liveDirectories;      // directory clusters the open walked
  bool opened = false;
  int64_t now = 0;  // seconds since 1970; the continuation test's upper date

  explicit FatVolumeState(const VolumeView& v) : view(v) {}
};

// The geometry (the boot sector's fields as they stand, else the search) and the first FAT
// (zeros for a volume found by the search, or when it cannot be read).
bool LoadFatTable(FatVolumeState& state);

// "根目录" with the folders and files reachable from the root, live and deleted.
bool OpenFatTree(FatVolumeState& state, const OemDecoder& names, Progress& progress);

// "根目录" with one folder per directory start found in the data area, named by its cluster.
bool ScanFormattedFat16(FatVolumeState& state, const OemDecoder& names, Progress& progress);
bool ScanFormattedFat32(FatVolumeState& state, const OemDecoder& names, Progress& progress);

// "零散目录" with the directory clusters no reachable folder holds, "扩展目录" with the
// pictures and documents that start at a cluster.
bool ScanDeletedFat16(FatVolumeState& state, const OemDecoder& names, Progress& progress);
bool ScanDeletedFat32(FatVolumeState& state, const OemDecoder& names, Progress& progress);

// The continuation test: a directory cluster that is not the first of its folder. upperDate
// is the latest FAT date word an entry may carry; highWordLimit bounds the high cluster words.
enum class Continuation { kYes, kNo, kSkipCluster };
Continuation TestContinuation(ByteView cluster, uint16_t upperDate, uint32_t highWordLimit);

// The orphan test: the first three entries are deleted, and those that are not long-name
// entries have a zero high cluster word.
bool TestOrphan(ByteView cluster);

// A directory start as the formatted scan recognises it.
bool LooksLikeDirectoryStart(ByteView cluster, bool fat32);

}  // namespace vellumar::fat
