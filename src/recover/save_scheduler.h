// Runs save jobs on worker threads: a single save on one worker, a batch on up to ten, each
// slot taking the next pending job when its job ends.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "recover/batch_progress.h"
#include "recover/save_job.h"

namespace vellumar {

// What a save operation came to.
struct SaveTotals {
  SizeTotals saved;                   // written
  std::vector<ItemFailure> failures;  // files and folders that could not be written
  std::vector<ItemFailure> skipped;   // items never tried: node gone, source not opened, stopped first
  std::vector<DamagedFile> damaged;   // files written with unreadable ranges
  uint64_t attributesRefused = 0;     // items whose extended attributes the destination refused
  std::string attributesReason;       // why, for the first of them
  std::size_t jobsEnded = 0;
  bool stopped = false;

  void Add(const JobReport& report);
};

// Called on the worker when a job has ended, one report at a time, before its slot takes
// the next job. It must not start a save of the same scheduler.
using JobEnded = std::function<void(const JobReport&)>;

class SaveScheduler {
 public:
  static constexpr int kMaxBatchThreads = 10;
  // The workers a save of many files copies them with: one per core, at most as many as a
  // batch has slots.
  static int FileThreads() {
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxBatchThreads);
  }

  SaveScheduler() = default;
  ~SaveScheduler();  // waits for the running jobs
  SaveScheduler(const SaveScheduler&) = delete;
  SaveScheduler& operator=(const SaveScheduler&) = delete;

  // Starts job on the single-save worker; its progress is counted as a batch's, in 100 steps
  // of the job's bytes ÷ 100, but a stop cuts the running file off. False while a single save
  // runs. progress must outlive the job.
  bool StartSingle(SaveJob job, Progress& progress, JobEnded ended = {});

  // Starts a batch: slots 0 … threads − 1 (at most 10, at most one per job) each run the next
  // pending job until none is left. When the progress asks to stop, no further job starts and
  // the running ones end as their writers stop. Progress is counted in 100 steps of
  // totalBytes ÷ 100. False while a batch runs. progress must outlive the batch.
  bool StartBatch(std::vector<SaveJob> jobs, uint64_t totalBytes, int threads, Progress& progress, JobEnded ended = {});

  void WaitSingle();
  void WaitBatch();
  bool SingleRunning() const { return singleRunning_; }
  bool BatchRunning() const { return batchRunning_; }
  int RunningJobs() const { return runningJobs_; }
  // The totals so far (complete once the save has ended).
  SaveTotals SingleTotals() const;
  SaveTotals BatchTotals() const;

 private:
  void RunSlot(int slot);

  mutable std::mutex mutex_;
  std::atomic<bool> singleRunning_{false};
  std::atomic<bool> batchRunning_{false};
  std::atomic<int> runningJobs_{0};

  mutable std::mutex singleMutex_;
  std::jthread single_;
  std::unique_ptr<BatchProgress> singleProgress_;
  SaveTotals singleTotals_;

  std::vector<std::jthread> slots_;
  std::vector<SaveJob> batchJobs_;
  std::size_t nextJob_ = 0;
  int liveSlots_ = 0;
  std::unique_ptr<BatchProgress> batchProgress_;
  JobEnded batchEnded_;
  SaveTotals batchTotals_;
};

}  // namespace vellumar
