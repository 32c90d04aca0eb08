// Titled messages from the engines to the operator (message boxes, stderr lines, recorders).
#pragma once

#include <string_view>

namespace vellumar {

enum class MessageKind { kError, kWarning, kInformation };

class Messages {
 public:
  virtual ~Messages() = default;
  virtual void Show(MessageKind kind, std::string_view title, std::string_view text) = 0;
};

class NullMessages : public Messages {
 public:
  void Show(MessageKind, std::string_view, std::string_view) override {}
};

}  // namespace vellumar
