#include "cli/stderr_messages.h"

#include <fmt/core.h>

#include <cstdio>

namespace vellumar::cli {

void StderrMessages::Show(MessageKind kind, std::string_view title, std::string_view text) {
  if (kind == MessageKind::kError) ++errors_;
  if (progress_) progress_->Clear();
  // The title is the message's caption ("error", "Error", "waiting"); untitled warnings say so.
  if (!title.empty())
    fmt::print(stderr, "vellumar: {}: {}\n", title, text);
  else if (kind == MessageKind::kWarning)
    fmt::print(stderr, "vellumar: warning: {}\n", text);
  else
    fmt::print(stderr, "vellumar: {}\n", text);
}

void PrintFailure(std::string_view text) { fmt::print(stderr, "vellumar: {}\n", text); }

}  // namespace vellumar::cli
