/*
 * Copies a recognition result into a partition or logical volume record through one shared
 * template, with an overload for each record's own size field.
 */
#include "fs/apply_recognition.h"

#include <algorithm>

namespace vellumar {

namespace {

template <typename Record>
void SetKind(const Recognition& found, Record& record) {
  record.fsKind = found.kind;
  record.fsMarker = std::string(FsKindText(found.kind));
  record.label = found.label;
  record.alsoMatched = found.alsoMatched;
}

}  // namespace

void ApplyRecognition(const Recognition& found, PartitionInfo& record) {
  SetKind(found, record);
  // The larger claim stays: with 1000 sectors held, 1500 claimed before and 1200 found,
  // claimedSectors remains 1500.
  if (found.sizeSectors > record.sectorCount)
    record.claimedSectors = std::max(record.claimedSectors, found.sizeSectors);
}

void ApplyRecognition(const Recognition& found, LvmLogicalVolume& volume) {
  SetKind(found, volume);
  if (found.sizeSectors > volume.sizeSectors)
    volume.claimedSectors = std::max(volume.claimedSectors, found.sizeSectors);
}

}  // namespace vellumar
