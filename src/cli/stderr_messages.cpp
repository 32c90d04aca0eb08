#include "cli/stderr_messages.h"

#include <fmt/core.h>

#include <cstdio>

namespace vellumar::cli {

void StderrMessages::Show(MessageKind kind, std::string_view title, std::string_view text) {
  if (progress_) progress_->Clear();
  const char* prefix = kind == MessageKind::kWarning ? "warning: " : "";
  if (title.empty())
    fmt::print(stderr, "vellumar: {}{}\n", prefix, text);
  else
    fmt::print(stderr, "vellumar: {}{}: {}\n", prefix, title, text);
}

void PrintFailure(std::string_view text) { fmt::print(stderr, "vellumar: {}\n", text); }

}  // namespace vellumar::cli
