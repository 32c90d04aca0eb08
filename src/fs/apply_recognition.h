// What recognition found, given to a volume record.
#pragma once

#include "core/records.h"
#include "fs/probe_table.h"

namespace vellumar {

// Sets fsKind, its display text (fsMarker), the label and the further kinds that matched
// (alsoMatched); a file system that claims more
// sectors than the record holds raises claimedSectors to that claim.
void ApplyRecognition(const Recognition& found, PartitionInfo& record);
void ApplyRecognition(const Recognition& found, LvmLogicalVolume& volume);

}  // namespace vellumar
