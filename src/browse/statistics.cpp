/*
 * Runs one size calculation at a time on a background thread and words its result. The mutex
 * guards the worker thread object, while running tells a second start that a calculation is still
 * under way.
 */
#include "browse/statistics.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "core/text.h"

namespace vellumar {

MessageText StatisticsText(const SizeTotals& totals) {
  return MessageText::Format("文件统计： %1在%2个文件夹中包含 %3个文件", StatisticsSizeText(totals.bytes), totals.folders,
                             totals.files);
}

namespace {

// The process's one statistics worker.
struct StatisticsState {
  std::mutex mutex;
  std::atomic<bool> running{false};
  // Declared last, so destroyed first: its destructor joins the thread while running still exists.
  std::jthread worker;
};

StatisticsState& State() {
  static StatisticsState state;
  return state;
}

}  // namespace

bool StartStatistics(std::function<SizeTotals()> compute,
                     std::function<void(const SizeTotals&, const MessageText&)> done, Messages& messages) {
  StatisticsState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.running.exchange(true)) {
    messages.Show(MessageKind::kInformation, "waiting", "正在计算，请稍后...");
    return false;
  }
  if (state.worker.joinable()) state.worker.join();  // the previous worker has ended
  state.worker = std::jthread([&state, compute = std::move(compute), done = std::move(done)] {
    const SizeTotals totals = compute();
    done(totals, StatisticsText(totals));
    // Cleared only after done has returned, so no two calls of done overlap.
    state.running = false;
  });
  return true;
}

void WaitForStatistics() {
  StatisticsState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.worker.joinable()) state.worker.join();
}

}  // namespace vellumar
