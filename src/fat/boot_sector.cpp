#include "fat/boot_sector.h"

#include <algorithm>
#include <bit>

#include "fat/fat_format.h"

namespace vellumar::fat {

uint32_t FatGeometry::EndValue() const { return fat32 ? kFat32End : kFat16End; }

uint32_t FatGeometry::HighWordLimit() const {
  const uint64_t fatBytes = uint64_t{bytesPerSector} * fatSectors;
  return static_cast<uint32_t>(fat32 ? fatBytes >> 18 : fatBytes >> 17);
}

bool DecodeBootSector(ByteView sector, bool fat32, FatGeometry& geometry) {
  FatGeometry g;
  g.fat32 = fat32;
  g.bytesPerSector = sector.U16Le(boot::kBytesPerSector);
  g.sectorsPerCluster = sector.U8(boot::kSectorsPerCluster);
  g.reservedSectors = sector.U16Le(boot::kReservedSectors);
  g.fatCount = sector.U8(boot::kFatCount);
  g.fatSectors = fat32 ? sector.U32Le(boot::kFatSectors32) : sector.U16Le(boot::kFatSectors16);
  g.rootEntryCount = fat32 ? 0 : sector.U16Le(boot::kRootEntryCount);
  g.rootCluster = fat32 ? sector.U32Le(boot::kRootCluster) : 0;
  g.fromBootSector = true;
  if (g.bytesPerSector < 512 || g.bytesPerSector > 4096 || !std::has_single_bit(g.bytesPerSector)) return false;
  if (g.sectorsPerCluster == 0 || !std::has_single_bit(g.sectorsPerCluster)) return false;
  if (g.reservedSectors == 0 || g.fatCount == 0 || g.fatSectors == 0) return false;
  if (!fat32 && g.rootEntryCount == 0) return false;
  geometry = g;
  return true;
}

bool CompleteGeometry(FatGeometry& g, uint64_t volumeBytes) {
  if (g.bytesPerSector == 0 || g.sectorsPerCluster == 0) return false;
  const uint64_t rootSectors = (g.RootRegionBytes() + g.bytesPerSector - 1) / g.bytesPerSector;
  g.dataStartSector = uint64_t{g.reservedSectors} + uint64_t{g.fatCount} * g.fatSectors + rootSectors;
  return CountClusters(g, volumeBytes);
}

bool CountClusters(FatGeometry& g, uint64_t volumeBytes) {
  if (g.bytesPerSector == 0 || g.sectorsPerCluster == 0) return false;
  const uint64_t volumeSectors = volumeBytes / g.bytesPerSector;
  if (g.dataStartSector >= volumeSectors) return false;
  const uint64_t entries = uint64_t{g.fatSectors} * g.bytesPerSector / g.EntryWidth();
  const uint64_t inVolume = 2 + (volumeSectors - g.dataStartSector) / g.sectorsPerCluster;
  const uint64_t highest = g.fat32 ? 0x0FFFFFF7 : 0xFFF7;  // above: reserved, bad, end values
  g.entryCount = static_cast<uint32_t>(std::min<uint64_t>(entries, highest + 1));
  g.clusterLimit = static_cast<uint32_t>(std::min<uint64_t>({entries, inVolume, highest + 1}));
  return g.clusterLimit > 2;
}

}  // namespace vellumar::fat
