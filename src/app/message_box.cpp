/*
 * Shows modal boxes, or hands them to a process-wide hook where one is set. ShowMessage and
 * AskOkCancel both translate caption and text first, so the hook receives the strings the user
 * would have seen.
 */
#include "app/message_box.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace vellumar::app {
namespace {

MessageBoxHook& Hook() {
  // Constructed at first use and shared by the whole process. It has no lock, so setting it must
  // not overlap with a box on another thread.
  static MessageBoxHook hook;
  return hook;
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

void ShowMessage(QWidget* parent, MessageKind kind, const QString& source, const QString& textSource) {
  // Engines' fixed texts and captions have translations too.
  const QString caption = QCoreApplication::translate("vellumar", source.toUtf8().constData());
  const QString text = QCoreApplication::translate("vellumar", textSource.toUtf8().constData());
  // The two halves of the hook are tested separately: with only ask set, messages still go to the
  // screen.
  if (Hook().show) {
    Hook().show(kind, caption, text);
    return;
  }
  switch (kind) {
    case MessageKind::kError: QMessageBox::critical(parent, caption, text); break;
    case MessageKind::kWarning: QMessageBox::warning(parent, caption, text); break;
    case MessageKind::kInformation: QMessageBox::information(parent, caption, text); break;
  }
}

bool AskOkCancel(QWidget* parent, const QString& source, const QString& textSource) {
  const QString caption = QCoreApplication::translate("vellumar", source.toUtf8().constData());
  const QString text = QCoreApplication::translate("vellumar", textSource.toUtf8().constData());
  if (Hook().ask) return Hook().ask(caption, text);
  // Cancel is the default button, so pressing Enter at once gives false.
  return QMessageBox::question(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) ==
         QMessageBox::Ok;
}

}  // namespace vellumar::app
