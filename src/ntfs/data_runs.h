// Data runs: the run list of a non-resident attribute.
#pragma once

#include <cstdint>
#include <vector>

#include "core/byte_view.h"

namespace vellumar {

struct DataRun {
  uint64_t vcn = 0;     // first cluster of the run within the attribute
  uint64_t lcn = 0;     // first cluster on the volume; meaningless for a sparse run
  uint64_t length = 0;  // clusters
  bool sparse = false;  // no offset field: a hole of length clusters
  bool operator==(const DataRun&) const = default;
};

struct DecodedRuns {
  std::vector<DataRun> runs;  // in VCN order, starting at the given first VCN
  bool damaged = false;       // the list ran past its bytes, had a field wider than 8 bytes,
                              // a zero length, an LCN below 0, or a run past 2^40 clusters
};

// Decodes a run list: header byte h (0 ends the list), h & 0xF bytes of unsigned length,
// h >> 4 bytes of signed LCN delta from the previous run (0 bytes: a sparse run). Decoding
// stops at the first damaged run, keeping the runs before it.
DecodedRuns DecodeDataRuns(ByteView bytes, uint64_t firstVcn = 0);

}  // namespace vellumar
