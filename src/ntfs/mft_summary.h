// The summary of a file record that the lost-partition search reads from MFT record 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/byte_view.h"

namespace vellumar {

struct MftRecordSummary {
  std::string name;           // of the first file name, UTF-8; "" without one
  uint64_t firstCluster = 0;  // start of the unnamed data stream's first allocated run
  uint64_t clusterCount = 0;  // every run's length added up, holes included
};

// The summary of a checked record (fix-up applied); nullopt when its attribute walk fails.
std::optional<MftRecordSummary> SummarizeMftRecord(ByteView record);

}  // namespace vellumar
