#include "fat/backup_boot_start.h"

#include <vector>

#include "fat/fat_format.h"
#include "fat/fat_table.h"

namespace vellumar::fat {

namespace {

bool Fat32TableAt(const VolumeView& view, const FatGeometry& g, uint64_t sector) {
  std::vector<std::byte> bytes(g.bytesPerSector);
  view.Read(sector * g.bytesPerSector, bytes);
  return StartsFat32(ByteView(bytes));
}

}  // namespace

bool CorrectForBackupBootStart(const VolumeView& view, ByteView bootSector, FatGeometry& geometry) {
  if (!geometry.fat32) return false;
  const uint32_t shift = bootSector.U16Le(boot::kBackupBootSector);
  if (shift == 0 || shift >= geometry.reservedSectors) return false;
  if (Fat32TableAt(view, geometry, geometry.reservedSectors)) return false;
  if (!Fat32TableAt(view, geometry, geometry.reservedSectors - shift)) return false;
  FatGeometry moved = geometry;
  moved.reservedSectors -= shift;
  if (!CompleteGeometry(moved, view.Size())) return false;
  geometry = moved;
  return true;
}

}  // namespace vellumar::fat
