#include "fs/volume_kind.h"

namespace vellumar {

namespace {

// The file system a partition-table type byte announces.
FsKind AnnouncedKind(uint8_t typeByte) {
  switch (typeByte) {
    case type_byte::kLinux: return FsKind::kXfs;
    case type_byte::kFat32:
    case type_byte::kFat32Lba: return FsKind::kFat32;
    case type_byte::kNtfs:
    case 0x0D: return FsKind::kNtfs;
    case 0x04:
    case type_byte::kFat16:
    case 0x0E: return FsKind::kFat16;
    default: return FsKind::kNone;
  }
}

// The engine that searches a volume of unknown content for its structures.
constexpr FsKind kSearchingEngine = FsKind::kXfs;

}  // namespace

FsKind EngineKindOf(const PartitionInfo& partition) {
  if (partition.fsKind != FsKind::kNone) return partition.fsKind;
  const FsKind announced = AnnouncedKind(partition.typeByte);
  return announced != FsKind::kNone ? announced : kSearchingEngine;
}

FsKind EngineKindOf(const LvmLogicalVolume& volume) {
  return volume.fsKind != FsKind::kNone ? volume.fsKind : kSearchingEngine;
}

}  // namespace vellumar
