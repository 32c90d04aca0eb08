/*
 * Works out where a volume's FATs and clusters lie, trying one source after another: the boot
 * sector, for FAT32 its backup copy, the geometry recorded earlier, and last a search of the
 * sectors themselves. The search finds two FAT starts, whose distance is the FAT length, and then
 * derives the cluster size from a folder start. Boot sector and search results are built in a
 * local and reach the caller's geometry after CompleteGeometry accepts them; UseRecorded instead
 * works on the caller's geometry in place.
 */
#include "fat/geometry.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <vector>

#include "core/byte_view.h"
#include "fat/backup_boot_start.h"
#include "fat/fat_format.h"
#include "fat/fat_table.h"
#include "fs/boot_sector_tests.h"

namespace vellumar::fat {

namespace {

constexpr uint32_t kSearchSector = 512;

std::vector<std::byte> ReadSectors(const VolumeView& view, uint64_t firstSector, uint64_t count) {
  // Starts as zeros; a sector of zeros passes neither the FAT start tests nor the folder test.
  std::vector<std::byte> bytes(count * kSearchSector);
  view.Read(firstSector * kSearchSector, bytes);
  return bytes;
}

// First sector in [first, first + count) whose start satisfies test, read in chunks.
template <typename Test>
std::optional<uint64_t> FindSector(const VolumeView& view, uint64_t first, uint64_t count, uint64_t chunk, Test test) {
  // Rounds down, so a partial sector at the end of the volume is not searched.
  const uint64_t volumeSectors = view.Size() / kSearchSector;
  for (uint64_t at = first; at < first + count && at < volumeSectors; at += chunk) {
    const uint64_t n = std::min({chunk, first + count - at, volumeSectors - at});
    const std::vector<std::byte> bytes = ReadSectors(view, at, n);
    const ByteView chunkView(bytes);
    // Sectors are tested once each in ascending order, with the same test object throughout;
    // SearchClusterSize counts on this to keep its distance.
    for (uint64_t i = 0; i < n; ++i) {
      if (test(chunkView.Sub(i * kSearchSector, kSearchSector))) return at + i;
    }
  }
  return std::nullopt;
}

// Sectors per cluster from the first folder start (a sector beginning with "." and "..")
// that names a cluster above 2: it lies (cluster − 2) clusters after the data start.
std::optional<uint32_t> SearchClusterSize(const VolumeView& view, uint64_t dataStart) {
  std::optional<uint32_t> found;
  FindSector(view, dataStart + 1, uint64_t{kClusterSearchChunk} * kClusterSearchChunks, kClusterSearchChunk,
             [&, k = uint64_t{0}](ByteView sector) mutable {
               // The search begins one sector past the data start, so k is this sector's distance
               // from it. A folder at distance 24 that names cluster 5 gives 24 / (5 - 2) = 8
               // sectors per cluster.
               ++k;
               if (sector.U8(0) != '.' || !sector.Matches(32, "..")) return false;
               // The "." entry names the folder's own cluster, with the high word at offset 20 and
               // the low word at 26.
               const uint32_t c = (uint32_t{sector.U16Le(20)} << 16) | sector.U16Le(26);
               // Cluster 2 lies at the data start itself and says nothing about the size; it would
               // also make the divisor zero.
               if (c <= 2) return false;
               if (k % (c - 2) != 0) return false;
               const uint64_t size = k / (c - 2);
               // A cluster size is a power of two up to 128 sectors. Distance 24 with cluster 4
               // would give 12, so that folder is passed over and the search goes on.
               if (size == 0 || size > 128 || !std::has_single_bit(size)) return false;
               found = static_cast<uint32_t>(size);
               return true;
             });
  return found;
}

// The geometry recorded by an earlier scan or by the lost-partition search stands when the
// boot sector is not usable, the start of its clusters included.
bool UseRecorded(const VolumeView& view, FatGeometry& geometry, bool fat32) {
  // Zero here means that nothing has been recorded yet.
  if (geometry.fatSectors == 0 || geometry.sectorsPerCluster == 0) return false;
  geometry.fat32 = fat32;
  // The root cluster is not taken over from the record; with 0 the formatted scan sweeps from
  // cluster 2.
  if (fat32) geometry.rootCluster = 0;
  geometry.fromBootSector = false;
  return CountClusters(geometry, view.Size());
}

bool FromBootSector(ByteView sector, bool fat32, const VolumeView& view, FatGeometry& geometry) {
  FatGeometry decoded;
  // Decoding into a local keeps the recorded geometry intact on failure, because UseRecorded may
  // need it next.
  if (!DecodeBootSector(sector, fat32, decoded) || !CompleteGeometry(decoded, view.Size())) return false;
  CorrectForBackupBootStart(view, sector, decoded);
  geometry = decoded;
  return true;
}

}  // namespace

bool ReadFatGeometry16(const VolumeView& view, FatGeometry& geometry) {
  const std::vector<std::byte> boot = ReadSectors(view, 0, 1);
  if (CheckFat16Boot(ByteView(boot)) && FromBootSector(ByteView(boot), false, view, geometry)) return true;
  if (UseRecorded(view, geometry, false)) return true;

  FatGeometry g;
  g.fat32 = false;
  g.bytesPerSector = kSearchSector;
  g.rootEntryCount = boot::kRootEntries16;
  g.fatCount = 2;
  const auto reserved = FindSector(view, 1, kReservedSearch16 - 1, kReservedSearch16, StartsFat16);
  if (!reserved) return false;
  // The first FAT follows the reserved sectors directly, so its sector number is their count.
  g.reservedSectors = static_cast<uint32_t>(*reserved);
  const auto second = FindSector(view, *reserved + 1, kFatLengthSearch16 - 1, kFatLengthSearch16, StartsFat16);
  if (!second) return false;
  // The second FAT follows the first without a gap: starts at sectors 4 and 204 mean a length of
  // 200.
  g.fatSectors = static_cast<uint32_t>(*second - *reserved);
  // The FAT16 root directory sits between the FATs and the data, at 32 bytes an entry; 512
  // entries, for instance, take 32 sectors.
  const uint64_t dataStart = *reserved + 2 * uint64_t{g.fatSectors} + boot::kRootEntries16 * 32 / kSearchSector;
  const auto clusterSize = SearchClusterSize(view, dataStart);
  if (!clusterSize) return false;
  g.sectorsPerCluster = *clusterSize;
  if (!CompleteGeometry(g, view.Size())) return false;
  geometry = g;
  return true;
}

bool ReadFatGeometry32(const VolumeView& view, FatGeometry& geometry) {
  const std::vector<std::byte> boot = ReadSectors(view, 0, 1);
  if (CheckFat32Boot(ByteView(boot)) && FromBootSector(ByteView(boot), true, view, geometry)) return true;
  // The copy the formatter keeps at sector 6.
  const std::vector<std::byte> backup = ReadSectors(view, boot::kBackupBootSectorNumber, 1);
  if (CheckFat32Boot(ByteView(backup)) && FromBootSector(ByteView(backup), true, view, geometry)) {
    // The flag is kept for sector 0; a geometry from the backup copy does not count as read from
    // the boot sector.
    geometry.fromBootSector = false;
    return true;
  }
  if (UseRecorded(view, geometry, true)) return true;

  FatGeometry g;
  g.fat32 = true;
  g.bytesPerSector = kSearchSector;
  g.fatCount = 2;
  // The search does not look for the root directory; cluster 2, its usual place, is assumed.
  g.rootCluster = 2;
  const auto reserved =
      FindSector(view, 1, uint64_t{kReservedChunk32} * kReservedChunks32, kReservedChunk32, StartsFat32);
  if (!reserved) return false;
  g.reservedSectors = static_cast<uint32_t>(*reserved);
  const auto second =
      FindSector(view, *reserved + 1, uint64_t{kFatLengthChunk32} * kFatLengthChunks32, kFatLengthChunk32, StartsFat32);
  if (!second) return false;
  g.fatSectors = static_cast<uint32_t>(*second - *reserved);
  // FAT32 has no separate root area, so the data starts right after the second FAT.
  const auto clusterSize = SearchClusterSize(view, *reserved + 2 * uint64_t{g.fatSectors});
  if (!clusterSize) return false;
  g.sectorsPerCluster = *clusterSize;
  if (!CompleteGeometry(g, view.Size())) return false;
  geometry = g;
  return true;
}

}  // namespace vellumar::fat
