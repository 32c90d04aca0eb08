// The map of a disk: its partitions, volumes and free gaps along its sectors, and the volumes a
// lost-partition search found, laid out for a bar drawn to scale (the GUI's disk map and the
// one-line map of `disks` on a terminal draw the same layout).
#pragma once

#include <cstdint>
#include <vector>

#include "core/records.h"

namespace vellumar {

// What fills a stretch of the disk.
enum class MapContent : uint8_t {
  kFree,           // no table entry covers it
  kFileSystem,     // a volume with a recognised file system (fsKind)
  kLvmMember,      // an LVM2 physical volume
  kDynamicMember,  // the data partition of a dynamic disk
  kUnknown,        // a volume whose content was not recognised
};

struct DiskMapEntry {
  MapContent content = MapContent::kFree;
  FsKind fsKind = FsKind::kNone;
  uint64_t startSector = 0;
  // The stretch the map draws: what lies on the disk, and for an entry that the disk's end cut
  // short, what it claims beyond that end.
  uint64_t sectorCount = 0;
  int partition = -1;      // index in the disk's partitions,
  int logicalVolume = -1;  // or in its logicalVolumes; both -1 for a free gap or a whole-disk member
  bool found = false;      // found by the lost-partition search
  bool overlaps = false;   // a table entry that shares sectors with another table entry
  bool pastEnd = false;    // reaches past the end of the disk
  // 0: the bar itself; an entry that overlaps one of a lower lane goes one lane down. Found
  // volumes have lanes of their own below the table's (foundLane counts from 0).
  int lane = 0;

  // Saturates: a broken GPT entry may start anywhere in 64 bits.
  uint64_t EndSector() const { return sectorCount > UINT64_MAX - startSector ? UINT64_MAX : startSector + sectorCount; }
  bool IsVolume() const { return content != MapContent::kFree; }
};

struct DiskMap {
  uint64_t diskSectors = 0;  // the disk's size
  // What the bar covers: the disk, and what entries claim past its end (at most a quarter of
  // the disk more, so that a wild size in a broken table leaves the disk readable).
  uint64_t spanSectors = 0;
  // A volume group: its volumes one after another in list order, not where their extents lie.
  bool endToEnd = false;
  int tableLanes = 0;
  int foundLanes = 0;
  // Table entries and free gaps by start, then found volumes by start.
  std::vector<DiskMapEntry> entries;
};

// The colour both faces give an entry: one per file system (the ext family shares one, so do
// HFS and HFS+), one each for group members and unrecognised volumes, a pale grey for free.
struct MapColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};
MapColour ColourOf(const DiskMapEntry& entry);

// The map of disk, diskSectors long (a dynamic-disk group's record has no size of its own: the
// caller gives the size of its members). A physical disk or image is laid out where its
// partitions lie; a group's volumes are laid end to end.
DiskMap LayOutDisk(const DiskInfo& disk, uint64_t diskSectors);

// The columns an entry takes on a bar of a given width.
struct MapColumns {
  int first = 0;
  int count = 0;
};

struct MapFit {
  std::vector<MapColumns> entries;  // one per entry of the map, in its order
  int diskEndColumn = 0;            // the column where the disk ends (the width unless entries reach past it)
};

// Fits the map to width columns (cells of a terminal, pixels of a window): to scale, except
// that every volume gets at least minimum columns (fewer only when the volumes outnumber the
// columns). Entries of different lanes that start or end at one sector start or end at one
// column.
MapFit FitMap(const DiskMap& map, int width, int minimum);

}  // namespace vellumar
