// The bytes the jobs of one batch have written that do not yet make a whole progress step.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/progress.h"

namespace vellumar {

class BatchByteCounter {
 public:
  // Adds bytes written; each time the count reaches step bytes, the progress steps once per
  // whole step and the count starts again from zero (the remainder is dropped). Thread-safe.
  void Add(uint64_t bytes, int32_t step, Progress& progress);
  void Reset() { pending_ = 0; }
  uint64_t Pending() const { return pending_.load(); }

 private:
  std::atomic<uint64_t> pending_{0};
};

}  // namespace vellumar
