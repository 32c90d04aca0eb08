// The account of one save in batch mode: the files and bytes its jobs have written, and the
// bytes that do not yet make a whole progress step.
#pragma once

#include <atomic>
#include <cstdint>

#include "browse/subtree_totals.h"
#include "core/progress.h"

namespace vellumar {

class BatchByteCounter {
 public:
  // One file of bytes written: counted in Written(); each time the pending count reaches
  // step bytes, the progress steps once per whole step and the count starts again from zero
  // (the remainder is dropped). Thread-safe.
  void Add(uint64_t bytes, int32_t step, Progress& progress);
  void Reset();
  uint64_t Pending() const { return pending_.load(); }
  // Files and bytes written since the last reset (folders are not counted); read from any
  // thread while the save runs, without waiting for it.
  SizeTotals Written() const { return {bytes_.load(), files_.load(), 0}; }

 private:
  std::atomic<uint64_t> pending_{0};
  std::atomic<uint64_t> files_{0};
  std::atomic<uint64_t> bytes_{0};
};

}  // namespace vellumar
