// Progress of long work as a one-line bar on stderr, drawn only when stderr is a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/progress.h"

namespace vellumar::cli {

class TerminalProgress : public Progress {
 public:
  // Draws nothing when quiet or when stderr is not a terminal.
  explicit TerminalProgress(bool quiet);
  ~TerminalProgress() override;
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void BeginRange(uint64_t range, uint64_t flag) override;
  void Step() override;
  void SetPosition(uint64_t position) override;
  void SetStatus(const MessageText& text) override;
  // True once Ctrl+C was pressed.
  bool StopRequested() const override;

  // Erases the bar so that a message line can be printed; the next report draws it again.
  void Clear();

 private:
  void Draw(bool force);  // with mutex_ held

  const bool enabled_;
  std::mutex mutex_;
  uint64_t range_ = 0;
  uint64_t position_ = 0;
  std::string status_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace vellumar::cli
