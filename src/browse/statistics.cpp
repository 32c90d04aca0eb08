#include "browse/statistics.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "core/text.h"

namespace vellumar {

std::string StatisticsText(const SizeTotals& totals) {
  return "文件统计： " + StatisticsSizeText(totals.bytes) + "在" + std::to_string(totals.folders) + "个文件夹中包含 " +
         std::to_string(totals.files) + "个文件";
}

namespace {

// The process's one statistics worker.
struct StatisticsState {
  std::mutex mutex;
  std::atomic<bool> running{false};
  std::jthread worker;
};

StatisticsState& State() {
  static StatisticsState state;
  return state;
}

}  // namespace

bool StartStatistics(std::function<SizeTotals()> compute,
                     std::function<void(const SizeTotals&, const std::string&)> done, Messages& messages) {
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
