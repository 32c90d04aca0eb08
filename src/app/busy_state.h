// What a window that starts operations counts and flags: its running threads and the kinds
// of work under way. Commands on the user-interface thread read these to refuse new work.
#pragma once

#include <atomic>

namespace vellumar::app {

struct BusyState {
  std::atomic<int> counter{0};               // worker and filler threads of the window that run
  std::atomic<bool> analysisRunning{false};  // from the start of an open or scan until its fill ends

  bool Busy() const { return counter.load() > 0; }
};

// Raises a busy counter for its lifetime.
class BusyGuard {
 public:
  explicit BusyGuard(std::atomic<int>& counter) : counter_(counter) { ++counter_; }
  ~BusyGuard() { --counter_; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  std::atomic<int>& counter_;
};

}  // namespace vellumar::app
