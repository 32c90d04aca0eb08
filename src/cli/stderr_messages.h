// Messages of the engines as lines on stderr: "vellumar: TITLE: TEXT", in the command line's
// language.
#pragma once

#include <atomic>
#include <cstddef>

#include "cli/terminal_progress.h"
#include "core/messages.h"

namespace vellumar::cli {

class StderrMessages : public Messages {
 public:
  // progress (may be null) is cleared before each line so that the bar does not break it.
  explicit StderrMessages(TerminalProgress* progress = nullptr) : progress_(progress) {}
  void Show(MessageKind kind, const MessageText& title, const MessageText& text) override;
  // Error messages shown so far.
  std::size_t Errors() const { return errors_; }

 private:
  TerminalProgress* progress_;
  std::atomic<std::size_t> errors_{0};
};

// One line "vellumar: TEXT" on stderr: the line of a failed command.
void PrintFailure(const MessageText& text);

}  // namespace vellumar::cli
