// Engine messages of one operation as message boxes. The first message of each kind is shown
// when it comes (the worker waits for the operator); its repeats are only counted, and are
// listed with it in one box when the operation ends. Messages differing only in their numbers
// (a block, an inode, an offset) are of one kind.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <mutex>
#include <string>

#include "core/messages.h"

namespace vellumar::app {

class COperationMessages : public Messages {
 public:
  explicit COperationMessages(QWidget* owner) : owner_(owner) {}

  // Any thread. Shows the first of its kind on the user-interface thread and waits for it.
  void Show(MessageKind kind, const MessageText& title, const MessageText& text) override;
  // User-interface thread, when the operation has ended: one box for the repeats, if any;
  // then the counts start again.
  void EndOperation();

 private:
  struct Seen {
    MessageKind kind;
    MessageText title;
    MessageText first;
    std::size_t repeats = 0;
  };
  QPointer<QWidget> owner_;
  std::mutex mutex_;
  std::map<std::string, Seen> seen_;  // by kind key
};

}  // namespace vellumar::app
