// The lost-partition search: volumes found by their boot sectors and superblocks on a disk
// whose partition table is lost. Every candidate sector is recognised by the one probe table;
// hits become PartitionInfo records appended to the disk (foundBySearch 2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/device_pool.h"
#include "core/progress.h"
#include "core/records.h"

namespace vellumar {

// Step unit of the geometry search: candidates at cylinder starts, at track (head) starts,
// or at every sector.
enum class SearchUnit : uint8_t { kCylinder = 0, kHead = 1, kSector = 2 };

// Which structure a volume was found by.
enum class FoundHow : uint8_t {
  kBootSector,           // the volume's first sector
  kBackupBootSector,     // FAT32: sector 6 of the volume; NTFS: the sector after the volume's last
  kSuperblock,           // XFS primary superblock
  kSecondarySuperblock,  // XFS: the copy at the start of an allocation group
  kDirectoryClusters,    // FAT: inferred from two directory clusters (foundBySearch 1)
  kMasterFileTable,      // NTFS: inferred from the MFT and its mirror (foundBySearch 1)
  kFatTables,            // FAT: inferred from its two FATs and a directory cluster (foundBySearch 1)
};

// "boot sector", "backup boot sector", "superblock", "secondary superblock", "directory
// clusters", "master file table", "file allocation tables".
std::string_view FoundHowText(FoundHow how);

struct FoundVolume {
  std::size_t partitionIndex = 0;  // of the appended record in disk.partitions
  FoundHow how = FoundHow::kBootSector;
  // The result line of the search dialog: five ";"-ended fields (file system, label,
  // position, sector count, "主" or "逻辑").
  std::string resultLine;
};

// Told of each volume the moment it is appended (on the searching thread), with its record.
using FoundObserver = std::function<void(const FoundVolume& found, const PartitionInfo& record)>;

struct SearchResult {
  bool opened = false;             // false: the disk could not be opened, nothing was searched
  bool stopped = false;            // the progress asked to stop; what was found is kept
  std::vector<FoundVolume> found;  // records appended to the disk, in the order found
};

// Probes the disk at cylinder starts (and 63 sectors after them), at every track start too
// in the head unit, or at every sector in the sector unit. heads 0 takes the disk's
// tracksPerCylinder; disk.cylinders is set to what the size gives for that geometry. A volume
// already found by a search (same start, same file-system family) is not appended again.
SearchResult SearchByGeometry(DiskInfo& disk, DevicePool& pool, SearchUnit unit, uint32_t heads, Progress& progress,
                              const FoundObserver& onFound = {});

// Steps through count sectors from first in blocks of 10 MiB (the progress unit) and tests
// every sector: NTFS boot sectors (and backups at a volume's end), FAT32 boot sectors (and
// backups at +6) confirmed by the FAT signature, FAT16 boot sectors, XFS superblocks and their
// copies, and FAT directory clusters: their sectors go into disk.dirSectorCandidates, and two
// of them whose cluster numbers agree on a cluster size and a cluster base give a FAT16 and a
// FAT32 volume from that base to the end of the range (foundBySearch 1). The FAT tables (two
// starts of one kind) and a later directory cluster give a FAT volume the same way
// (foundBySearch 1). An NTFS master file table and its mirror that name the same clusters give
// an NTFS volume from where their distance places cluster 0 to the end of the range
// (foundBySearch 1). Inferred volumes already listed at their start, or whose hints lie inside
// a volume already recognised, are not appended. The range is cut to the disk.
SearchResult ScanSectors(DiskInfo& disk, DevicePool& pool, uint64_t first, uint64_t count, Progress& progress,
                         const FoundObserver& onFound = {});

}  // namespace vellumar
