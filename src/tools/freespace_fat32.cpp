#include "tools/freespace_fat32.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace vellumar {
namespace {

constexpr uint32_t kFat32EntryMask = 0x0FFFFFFF;  // the top four bits of an entry are reserved
constexpr uint64_t kFatEntryBytes = 4;
constexpr uint64_t kFirstDataCluster = 2;
constexpr uint64_t kTableChunkBytes = 1 << 20;

bool ReadWhole(const VolumeView& volume, uint64_t offset, std::span<std::byte> out) {
  const ReadOutcome r = volume.Read(offset, out);
  return r.ok && r.bytesRead == out.size() && r.missingBytes == 0;
}

}  // namespace

std::optional<Fat32Geometry> ParseFat32Geometry(ByteView boot, std::string* error) {
  Fat32Geometry g;
  g.bytesPerSector = boot.U16Le(11);
  g.sectorsPerCluster = boot.U8(13);
  g.reservedSectors = boot.U16Le(14);
  g.fatCount = boot.U8(16);
  g.fatSectors = boot.U32Le(36);
  g.totalSectors = boot.U16Le(19) ? boot.U16Le(19) : boot.U32Le(32);
  auto fail = [error](const char* why) -> std::optional<Fat32Geometry> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (g.bytesPerSector < 512 || g.bytesPerSector > 4096 || !std::has_single_bit(g.bytesPerSector))
    return fail("the boot sector gives no valid sector size");
  if (g.sectorsPerCluster == 0 || !std::has_single_bit(g.sectorsPerCluster))
    return fail("the boot sector gives no valid cluster size");
  if (g.reservedSectors == 0 || g.fatCount == 0 || g.fatSectors == 0)
    return fail("the boot sector gives no file allocation table");
  const uint64_t dataStart = g.reservedSectors + uint64_t{g.fatCount} * g.fatSectors;
  if (g.totalSectors <= dataStart) return fail("the file allocation tables fill the whole volume");
  const uint64_t tableEntries = uint64_t{g.fatSectors} * g.bytesPerSector / kFatEntryBytes;
  g.dataClusters = std::min((g.totalSectors - dataStart) / g.sectorsPerCluster,
                            tableEntries > kFirstDataCluster ? tableEntries - kFirstDataCluster : 0);
  return g;
}

std::optional<FreeSpaceList> BuildFat32FreeList(const VolumeView& volume, std::string* error) {
  std::vector<std::byte> boot(512);
  if (!ReadWhole(volume, 0, boot)) {
    if (error) *error = "the boot sector cannot be read";
    return std::nullopt;
  }
  const auto g = ParseFat32Geometry(ByteView(boot), error);
  if (!g) return std::nullopt;
  FreeSpaceList list;
  list.fs = "FAT32";
  list.clusterBytes = uint64_t{g->bytesPerSector} * g->sectorsPerCluster;
  list.firstCluster = kFirstDataCluster;
  list.dataStartByte = (g->reservedSectors + uint64_t{g->fatCount} * g->fatSectors) * g->bytesPerSector;

  const uint64_t tableBytes = uint64_t{g->fatSectors} * g->bytesPerSector;
  const uint64_t firstTable = uint64_t{g->reservedSectors} * g->bytesPerSector;
  if (list.dataStartByte > volume.Size()) {
    if (error) *error = "the file allocation tables reach past the end of the volume";
    return std::nullopt;
  }
  // Clusters past the end of the volume's bytes are no free space that can be copied.
  const uint64_t dataClusters = std::min(g->dataClusters, (volume.Size() - list.dataStartByte) / list.clusterBytes);
  // A stretch of the table from the first copy that reads it.
  auto readTable = [&](uint64_t at, std::span<std::byte> out) {
    for (uint32_t copy = 0; copy < g->fatCount; ++copy)
      if (ReadWhole(volume, firstTable + copy * tableBytes + at, out)) return true;
    return false;
  };
  auto takeEntries = [&](uint64_t at, ByteView entries) {
    for (uint64_t e = 0; e < entries.size(); e += kFatEntryBytes)
      if ((entries.U32Le(e) & kFat32EntryMask) == 0) list.AddFree((at + e) / kFatEntryBytes);
  };
  const uint64_t end = (dataClusters + kFirstDataCluster) * kFatEntryBytes;  // within a table
  std::vector<std::byte> chunk;
  for (uint64_t at = kFirstDataCluster * kFatEntryBytes; at < end; at += chunk.size()) {
    chunk.resize(std::min(kTableChunkBytes, end - at));
    if (readTable(at, chunk)) {
      takeEntries(at, ByteView(chunk));
      continue;
    }
    // Sector by sector, so that one bad sector in every copy hides only its own entries.
    for (uint64_t piece = at; piece < at + chunk.size();) {
      const uint64_t pieceEnd =
          std::min<uint64_t>(at + chunk.size(), (piece / g->bytesPerSector + 1) * g->bytesPerSector);
      const std::span<std::byte> bytes(chunk.data() + (piece - at), pieceEnd - piece);
      if (readTable(piece, bytes))
        takeEntries(piece, ByteView(bytes));
      else
        list.unreadableTableBytes += bytes.size();
      piece = pieceEnd;
    }
  }
  return list;
}

}  // namespace vellumar
