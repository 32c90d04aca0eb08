#include "recover/save_operations.h"

#include "recover/room_test.h"

namespace vellumar {

namespace {

// What the room test counts for a job: nothing for one that will be skipped.
uint64_t BytesToWrite(const SaveJob& job) {
  if (!job.skipReason.empty() || !job.writer) return 0;
  return TotalOf(job.node).bytes;
}

}  // namespace

SaveStart SaveSelected(SaveScheduler& scheduler, SaveJob job, Progress& progress, Messages& messages, JobEnded ended) {
  if (scheduler.SingleRunning()) {
    messages.Show(MessageKind::kError, "error", "等待当前保存操作完成");
    return SaveStart::kBusy;
  }
  if (job.destination.empty()) {
    messages.Show(MessageKind::kError, "error", "选择保存路径");
    return SaveStart::kNoDestination;
  }
  if (!TestRoom(BytesToWrite(job), job.destination, SaveMode::kSingle, messages)) return SaveStart::kNoRoom;
  if (!scheduler.StartSingle(std::move(job), progress, std::move(ended))) {
    messages.Show(MessageKind::kError, "error", "等待当前保存操作完成");
    return SaveStart::kBusy;
  }
  return SaveStart::kStarted;
}

SaveStart SaveChecked(SaveScheduler& scheduler, std::vector<SaveJob> jobs, int threads, Progress& progress,
                      Messages& messages, JobEnded ended) {
  if (scheduler.BatchRunning()) {
    messages.Show(MessageKind::kError, "error", "等待当前操作完成");
    return SaveStart::kBusy;
  }
  if (jobs.empty()) return SaveStart::kNothing;
  uint64_t total = 0;
  for (const SaveJob& job : jobs) {
    if (job.destination.empty()) {
      messages.Show(MessageKind::kError, "error", "选择保存路径");
      return SaveStart::kNoDestination;
    }
    total += BytesToWrite(job);
  }
  // Every job of a batch writes into the same destination folder.
  if (!TestRoom(total, jobs.front().destination, SaveMode::kBatch, messages)) return SaveStart::kNoRoom;
  if (!scheduler.StartBatch(std::move(jobs), total, threads, progress, std::move(ended))) {
    messages.Show(MessageKind::kError, "error", "等待当前操作完成");
    return SaveStart::kBusy;
  }
  return SaveStart::kStarted;
}

}  // namespace vellumar
