// Modal message boxes of the GUI, with their captions as the system has them. Tests put a
// hook in place so that no box waits for a person.
#pragma once

#include <QString>
#include <functional>

#include "core/messages.h"

class QWidget;

namespace vellumar::app {

struct MessageBoxHook {
  // Receives every box instead of the screen.
  std::function<void(MessageKind kind, const QString& caption, const QString& text)> show;
  // Answers OK (true) or Cancel (false) questions.
  std::function<bool(const QString& caption, const QString& text)> ask;
};

// Replaces the hook (an empty hook shows real boxes again).
void SetMessageBoxHook(MessageBoxHook hook);

// A modal box on the user-interface thread; caption and text are looked up in the translation.
void ShowMessage(QWidget* parent, MessageKind kind, const QString& caption, const QString& text);
// OK and Cancel; true for OK.
bool AskOkCancel(QWidget* parent, const QString& caption, const QString& text);

}  // namespace vellumar::app
