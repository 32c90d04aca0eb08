// A progress that forwards the stop request only: the scans report their own positions, the
// walks of the folders they find add no steps.
#pragma once

#include "core/progress.h"

namespace vellumar {

class StopOnlyProgress : public Progress {
 public:
  explicit StopOnlyProgress(Progress& inner) : inner_(inner) {}
  void BeginRange(uint64_t, uint64_t) override {}
  void Step() override {}
  void SetPosition(uint64_t) override {}
  void SetStatus(const MessageText&) override {}
  bool StopRequested() const override { return inner_.StopRequested(); }

 private:
  Progress& inner_;
};

}  // namespace vellumar
