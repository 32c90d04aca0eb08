/*
 * Adds up written files from several threads and steps the progress for each whole step of bytes.
 */
#include "recover/batch_byte_counter.h"

namespace vellumar {

void BatchByteCounter::Add(uint64_t bytes, int32_t step, Progress& progress) {
  ++files_;
  bytes_ += bytes;
  const uint64_t stepBytes = static_cast<uint64_t>(static_cast<int64_t>(step));
  uint64_t before = pending_.load();
  uint64_t steps = 0;
  for (;;) {
    const uint64_t total = before + bytes;
    steps = total / stepBytes;
    // A failed exchange reloads before, so the total and steps are worked out again.
    if (pending_.compare_exchange_weak(before, steps >= 1 ? 0 : total)) break;
  }
  for (uint64_t i = 0; i < steps; ++i) progress.Step();
}

void BatchByteCounter::Reset() {
  pending_ = 0;
  files_ = 0;
  bytes_ = 0;
}

}  // namespace vellumar
