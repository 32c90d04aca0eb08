// Progress of a batch: 100 steps of total ÷ 100 bytes, reported by up to ten writers at once.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/progress.h"

namespace vellumar {

// Forwards the writers' reports to the batch's progress one at a time. A writer steps once
// per WriterStep() bytes written; those become steps of StepBytes() = total ÷ 100 (at least
// one byte), at most 100 of them. Per-file ranges and positions of writers are not shown.
class BatchProgress : public Progress {
 public:
  BatchProgress(Progress& outer, uint64_t totalBytes);

  // Begins the outer range: 100 steps.
  void Begin();
  uint64_t StepBytes() const { return stepBytes_; }
  // The step handed to the writers (their step is a signed 32-bit count).
  int32_t WriterStep() const { return writerStep_; }

  void BeginRange(uint64_t, uint64_t) override {}
  void Step() override;
  void SetPosition(uint64_t) override {}
  void SetStatus(const MessageText& text) override;
  bool StopRequested() const override;

 private:
  Progress& outer_;
  uint64_t stepBytes_;
  int32_t writerStep_;
  mutable std::mutex mutex_;
  uint64_t pendingBytes_ = 0;
  uint64_t stepsShown_ = 0;
};

}  // namespace vellumar
