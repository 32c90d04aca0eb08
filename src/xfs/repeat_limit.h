// Keeps damage reports bounded: a volume with thousands of broken blocks of one kind would
// otherwise raise one message per block. The first message of each text goes through at once;
// its repeats are counted and reported in one message when the operation ends.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "core/messages.h"

namespace vellumar {

class RepeatLimitedMessages : public Messages {
 public:
  explicit RepeatLimitedMessages(Messages& inner) : inner_(inner) {}

  // Thread-safe.
  void Show(MessageKind kind, const MessageText& title, const MessageText& text) override;
  // For every text shown more than once since the last call: one message "TEXT (共 N 次)",
  // N counting the first. The counts start again.
  void Flush();

 private:
  struct Seen {
    MessageKind kind;
    MessageText title;
    MessageText text;
    uint64_t count = 0;
  };
  Messages& inner_;
  std::mutex mutex_;
  std::map<std::string, Seen, std::less<>> seen_;
};

}  // namespace vellumar
