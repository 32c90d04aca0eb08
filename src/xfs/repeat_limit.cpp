#include "xfs/repeat_limit.h"

#include <vector>

namespace vellumar {

void RepeatLimitedMessages::Show(MessageKind kind, std::string_view title, std::string_view text) {
  {
    std::lock_guard lock(mutex_);
    auto it = seen_.find(text);
    if (it == seen_.end()) it = seen_.emplace(std::string(text), Seen{kind, std::string(title)}).first;
    if (++it->second.count > 1) return;
  }
  inner_.Show(kind, title, text);  // outside the lock: a message box may wait for the operator
}

void RepeatLimitedMessages::Flush() {
  std::map<std::string, Seen, std::less<>> seen;
  {
    std::lock_guard lock(mutex_);
    seen.swap(seen_);
  }
  for (const auto& [text, s] : seen) {
    if (s.count > 1) inner_.Show(s.kind, s.title, text + " (共 " + std::to_string(s.count) + " 次)");
  }
}

}  // namespace vellumar
