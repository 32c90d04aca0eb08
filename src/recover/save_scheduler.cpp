#include "recover/save_scheduler.h"

#include <algorithm>
#include <set>

namespace vellumar {

void SaveTotals::Add(const JobReport& report) {
  ++jobsEnded;
  if (report.skipped) {
    skipped.push_back({report.label, report.skipReason});
    return;
  }
  saved += report.saved;
  failures.insert(failures.end(), report.failures.begin(), report.failures.end());
  damaged.insert(damaged.end(), report.damaged.begin(), report.damaged.end());
  if (report.attributesRefused != 0 && attributesRefused == 0) attributesReason = report.attributesReason;
  attributesRefused += report.attributesRefused;
  stopped = stopped || report.stopped;
}

SaveScheduler::~SaveScheduler() {
  WaitSingle();
  WaitBatch();
}

bool SaveScheduler::StartSingle(SaveJob job, Progress& progress, JobEnded ended) {
  if (singleRunning_.exchange(true)) return false;
  if (single_.joinable()) single_.join();  // the previous single save has ended
  {
    std::lock_guard lock(singleMutex_);
    singleTotals_ = {};
  }
  // The batch's way, one job on one worker: steps over the whole save's bytes, and a stop
  // still cuts the running file off.
  singleProgress_ = std::make_unique<BatchProgress>(progress, TotalOf(job.node).bytes);
  singleProgress_->Begin();
  job.step = singleProgress_->WriterStep();
  job.cutOnStop = true;
  if (job.writer) job.writer->BeginBatch();
  single_ = std::jthread([this, job = std::move(job), ended = std::move(ended)] {
    const JobReport report = RunSaveJob(job, *singleProgress_);
    {
      std::lock_guard lock(singleMutex_);
      singleTotals_.Add(report);
      if (ended) ended(report);
    }
    singleRunning_ = false;
  });
  return true;
}

bool SaveScheduler::StartBatch(std::vector<SaveJob> jobs, uint64_t totalBytes, int threads, Progress& progress,
                               JobEnded ended) {
  if (batchRunning_.exchange(true)) return false;
  slots_.clear();  // joins the slots of the previous batch, which have ended
  std::lock_guard lock(mutex_);
  batchJobs_ = std::move(jobs);
  nextJob_ = 0;
  batchTotals_ = {};
  batchEnded_ = std::move(ended);
  batchProgress_ = std::make_unique<BatchProgress>(progress, totalBytes);
  batchProgress_->Begin();
  std::set<NodeWriter*> writers;
  for (SaveJob& job : batchJobs_) {
    job.step = batchProgress_->WriterStep();
    if (job.writer && writers.insert(job.writer.get()).second) job.writer->BeginBatch();
  }
  const int count = static_cast<int>(
      std::min<std::size_t>(static_cast<std::size_t>(std::clamp(threads, 1, kMaxBatchThreads)), batchJobs_.size()));
  if (count == 0) {
    batchRunning_ = false;
    return true;
  }
  liveSlots_ = count;
  for (int slot = 0; slot < count; ++slot) slots_.emplace_back([this, slot] { RunSlot(slot); });
  return true;
}

void SaveScheduler::RunSlot(int slot) {
  std::unique_lock lock(mutex_);
  while (nextJob_ < batchJobs_.size() && !batchProgress_->StopRequested()) {
    const std::size_t index = nextJob_++;
    SaveJob& job = batchJobs_[index];
    job.slot = slot;
    ++runningJobs_;
    lock.unlock();
    JobReport report = RunSaveJob(job, *batchProgress_);
    report.index = index;
    lock.lock();
    --runningJobs_;
    batchTotals_.Add(report);
    if (batchEnded_) batchEnded_(report);
  }
  if (--liveSlots_ > 0) return;
  // The last slot to end: whatever a stop left pending was never tried.
  for (std::size_t i = nextJob_; i < batchJobs_.size(); ++i) {
    batchTotals_.skipped.push_back({batchJobs_[i].label, "stopped before it started"});
    batchTotals_.stopped = true;
  }
  batchRunning_ = false;
}

void SaveScheduler::WaitSingle() {
  if (single_.joinable()) single_.join();
}

void SaveScheduler::WaitBatch() {
  for (std::jthread& slot : slots_) {
    if (slot.joinable()) slot.join();
  }
}

SaveTotals SaveScheduler::SingleTotals() const {
  std::lock_guard lock(singleMutex_);
  return singleTotals_;
}

SaveTotals SaveScheduler::BatchTotals() const {
  std::lock_guard lock(mutex_);
  return batchTotals_;
}

}  // namespace vellumar
