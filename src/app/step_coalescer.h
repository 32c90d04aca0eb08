// Progress steps that follow one another within a few milliseconds are handed to a dialog as
// one report, so that a worker's fine steps do not flood the user-interface thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <utility>

namespace vellumar::app {

class StepCoalescer {
 public:
  // Forgets the steps held back (a new range or a position replaces them).
  void Restart() {
    std::lock_guard lock(mutex_);
    pending_ = 0;
    last_ = std::chrono::steady_clock::now();
  }
  // Counts one step; returns the steps to hand over now, 0 while they are held back.
  uint64_t Step() {
    std::lock_guard lock(mutex_);
    ++pending_;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kInterval) return 0;
    last_ = now;
    return std::exchange(pending_, 0);
  }
  // The steps held back, handed over.
  uint64_t Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(pending_, 0);
  }

 private:
  static constexpr auto kInterval = std::chrono::milliseconds(15);
  std::mutex mutex_;
  uint64_t pending_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace vellumar::app
