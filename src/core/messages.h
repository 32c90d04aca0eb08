// Titled messages from the engines to the operator (message boxes, stderr lines, recorders);
// title and text are message ids with their arguments, translated by the face.
#pragma once

#include "core/message_text.h"

namespace vellumar {

enum class MessageKind { kError, kWarning, kInformation };

class Messages {
 public:
  virtual ~Messages() = default;
  virtual void Show(MessageKind kind, const MessageText& title, const MessageText& text) = 0;
};

class NullMessages : public Messages {
 public:
  void Show(MessageKind, const MessageText&, const MessageText&) override {}
};

}  // namespace vellumar
