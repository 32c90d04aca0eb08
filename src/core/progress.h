// How long work reports to whoever shows it (a progress dialog, a terminal bar, a test).
#pragma once

#include <cstdint>

#include "core/message_text.h"

namespace vellumar {

class Progress {
 public:
  virtual ~Progress() = default;
  // Starts a range of work; flag carries the caller's extra word (for example whether the
  // primary superblock was used).
  virtual void BeginRange(uint64_t range, uint64_t flag) = 0;
  virtual void Step() = 0;
  virtual void SetPosition(uint64_t position) = 0;
  virtual void SetStatus(const MessageText& text) = 0;  // translated by the face
  virtual bool StopRequested() const = 0;
};

// Reports nowhere and never stops.
class NullProgress : public Progress {
 public:
  void BeginRange(uint64_t, uint64_t) override {}
  void Step() override {}
  void SetPosition(uint64_t) override {}
  void SetStatus(const MessageText&) override {}
  bool StopRequested() const override { return false; }
};

}  // namespace vellumar
