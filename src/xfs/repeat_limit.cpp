/*
 * Each text is counted in a map under the mutex, and the wrapped Messages is called after the lock
 * is released, in Show and Flush alike.
 */
#include "xfs/repeat_limit.h"

#include <vector>

namespace vellumar {

void RepeatLimitedMessages::Show(MessageKind kind, const MessageText& title, const MessageText& text) {
  {
    std::lock_guard lock(mutex_);
    const std::string key = text.Source();
    auto it = seen_.find(key);
    if (it == seen_.end()) it = seen_.emplace(key, Seen{kind, title, text}).first;
    if (++it->second.count > 1) return;
  }
  inner_.Show(kind, title, text);  // outside the lock: a message box may wait for the operator
}

void RepeatLimitedMessages::Flush() {
  std::map<std::string, Seen, std::less<>> seen;
  {
    std::lock_guard lock(mutex_);
    // The swap empties the shared map in one step, so a Show running meanwhile starts a fresh
    // count.
    seen.swap(seen_);
  }
  for (const auto& [key, s] : seen) {
    if (s.count > 1) inner_.Show(s.kind, s.title, MessageText::Format("%1 (共 %2 次)", s.text, s.count));
  }
}

}  // namespace vellumar
