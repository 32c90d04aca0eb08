// The progress of the random-stop tests: it counts every report and asks to stop from the
// k-th on; the stop points that cover a whole run; the descriptors a process holds open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <limits>
#include <set>
#include <string_view>

#include "core/progress.h"

namespace vellumar::test {

inline constexpr uint64_t kNeverStop = std::numeric_limits<uint64_t>::max();

class StopAfter : public Progress {
 public:
  explicit StopAfter(uint64_t k) : k_(k) {}
  void BeginRange(uint64_t, uint64_t) override { ++reports; }
  void Step() override { ++reports; }
  void SetPosition(uint64_t) override { ++reports; }
  void SetStatus(const MessageText&) override { ++reports; }
  bool StopRequested() const override { return reports >= k_; }
  uint64_t reports = 0;

 private:
  uint64_t k_;
};

// 0 to 3, then ten steps up to the count of reports of the whole run.
inline std::set<uint64_t> StopPoints(uint64_t reports) {
  std::set<uint64_t> ks{0, 1, 2, 3};
  for (uint64_t i = 1; i <= 10; ++i) ks.insert(reports * i / 10);
  return ks;
}

inline std::size_t OpenDescriptors() {
  namespace fs = std::filesystem;
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

}  // namespace vellumar::test
