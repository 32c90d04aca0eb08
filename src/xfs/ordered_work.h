// Items of a sweep examined on worker threads and handed back in order: produce(item, worker,
// stop) runs on up to `threads` workers, at most a window of items ahead of the consumer, and
// consume(item, result) on the calling thread in ascending item order, so that what the
// consumer builds is the same for any thread count. consume returning false ends the work: no
// later item is consumed and the workers see stop.StopRequested(). The workers never touch the
// caller's Progress (its StopRequested need not be thread-safe); stop is a flag of their own.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/progress.h"

namespace vellumar {

// Worker threads for a sweep: one per CPU, at most eight (the sweeps are bound by reading).
inline unsigned SweepThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

// A progress that only answers the stop question, from a flag set by another thread.
class FlagStopProgress : public Progress {
 public:
  explicit FlagStopProgress(const std::atomic<bool>& stop) : stop_(stop) {}
  void BeginRange(uint64_t, uint64_t) override {}
  void Step() override {}
  void SetPosition(uint64_t) override {}
  void SetStatus(const MessageText&) override {}
  bool StopRequested() const override { return stop_.load(std::memory_order_relaxed); }

 private:
  const std::atomic<bool>& stop_;
};

template <typename Result, typename Produce, typename Consume>
void OrderedWork(uint64_t count, unsigned threads, Produce produce, Consume consume) {
  std::atomic<bool> stopping{false};
  FlagStopProgress stop(stopping);
  threads = static_cast<unsigned>(std::min<uint64_t>(std::max(1u, threads), count));
  if (threads <= 1) {
    for (uint64_t i = 0; i < count; ++i) {
      if (!consume(i, produce(i, 0u, static_cast<Progress&>(stop)))) return;
    }
    return;
  }
  const uint64_t window = 2u * threads;
  std::vector<std::optional<Result>> slots(window);
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t next = 0;      // the next item a worker takes
  uint64_t consumed = 0;  // items handed to consume
  auto work = [&](unsigned worker) {
    for (;;) {
      uint64_t item = 0;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stopping.load() || next >= count || next < consumed + window; });
        if (stopping.load() || next >= count) return;
        item = next++;
      }
      Result result = produce(item, worker, static_cast<Progress&>(stop));
      {
        const std::lock_guard lock(mutex);
        slots[item % window].emplace(std::move(result));
      }
      changed.notify_all();
    }
  };
  {
    std::vector<std::jthread> workers;
    for (unsigned w = 0; w < threads; ++w) workers.emplace_back(work, w);
    for (uint64_t i = 0; i < count; ++i) {
      std::optional<Result> result;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return slots[i % window].has_value(); });
        result.swap(slots[i % window]);
        consumed = i + 1;
      }
      changed.notify_all();
      if (!consume(i, std::move(*result))) {
        stopping.store(true);
        break;
      }
    }
    {
      const std::lock_guard lock(mutex);
      stopping.store(true);
    }
    changed.notify_all();
  }  // joins the workers
}

}  // namespace vellumar
