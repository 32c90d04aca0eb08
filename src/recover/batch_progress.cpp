/*
 * Turns the writers' byte steps into at most 100 steps of the outer progress, one mutex guarding
 * the counters and the calls passed on.
 */
#include "recover/batch_progress.h"

#include <algorithm>
#include <limits>

namespace vellumar {

namespace {

constexpr uint64_t kBatchSteps = 100;

}  // namespace

BatchProgress::BatchProgress(Progress& outer, uint64_t totalBytes)
    : outer_(outer),
      stepBytes_(std::max<uint64_t>(totalBytes / kBatchSteps, 1)),
      writerStep_(static_cast<int32_t>(
          std::min<uint64_t>(stepBytes_, static_cast<uint64_t>(std::numeric_limits<int32_t>::max())))) {}

void BatchProgress::Begin() {
  std::lock_guard lock(mutex_);
  outer_.BeginRange(kBatchSteps, 1);
}

void BatchProgress::Step() {
  std::lock_guard lock(mutex_);
  pendingBytes_ += static_cast<uint64_t>(writerStep_);
  // For 300,000,000,000 bytes a step is 3,000,000,000 but a writer's is capped at 2,147,483,647:
  // the first call shows nothing, the second one step, and 1,294,967,294 bytes carry over.
  while (pendingBytes_ >= stepBytes_ && stepsShown_ < kBatchSteps) {
    pendingBytes_ -= stepBytes_;
    ++stepsShown_;
    outer_.Step();
  }
}

void BatchProgress::SetStatus(const MessageText& text) {
  std::lock_guard lock(mutex_);
  outer_.SetStatus(text);
}

bool BatchProgress::StopRequested() const {
  std::lock_guard lock(mutex_);
  return outer_.StopRequested();
}

}  // namespace vellumar
