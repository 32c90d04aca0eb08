#include "cli/stderr_messages.h"

#include <fmt/core.h>

#include <cstdio>

#include "cli/translated.h"

namespace vellumar::cli {

void StderrMessages::Show(MessageKind kind, const MessageText& title, const MessageText& text) {
  if (kind == MessageKind::kError) ++errors_;
  if (progress_) progress_->Clear();
  // The title is the message's caption ("error", "Error", "waiting"); untitled warnings say so.
  if (!title.empty())
    fmt::print(stderr, "vellumar: {}: {}\n", Translated(title), Translated(text));
  else if (kind == MessageKind::kWarning)
    fmt::print(stderr, "vellumar: warning: {}\n", Translated(text));
  else
    fmt::print(stderr, "vellumar: {}\n", Translated(text));
}

void PrintFailure(const MessageText& text) { fmt::print(stderr, "vellumar: {}\n", Translated(text)); }

}  // namespace vellumar::cli
