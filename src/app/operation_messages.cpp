/*
 * Keeps a repeated engine message from stopping the worker again. Show files each message in seen_
 * under a key and opens a box only for a new key; EndOperation takes the entries out and reports
 * those that repeated. The mutex guards seen_ and is released before a box opens, so other threads
 * can go on counting meanwhile.
 */
#include "app/operation_messages.h"

#include <QThread>
#include <cctype>

#include "app/message_box.h"
#include "app/texts.h"

namespace vellumar::app {
namespace {

// The kind of a message: its title and its text with every run of digits as "#".
std::string KindKey(std::string_view title, std::string_view text) {
  std::string key(title);
  key += '\n';
  bool inNumber = false;
  for (const char c : text) {
    // The cast matters for non-ASCII bytes: they can be negative as char, which isdigit does not
    // accept.
    const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
    // Only the first digit of a run writes "#": "block 7" and "block 4096" both give "block #",
    // while "1.5" gives "#.#".
    if (digit && !inNumber) key += '#';
    if (!digit) key += c;
    inNumber = digit;
  }
  return key;
}

void ShowOnUiThread(QWidget* owner, MessageKind kind, const QString& title, const QString& text) {
  // On the owner's own thread a blocking queued call would deadlock, so the box is opened directly
  // there.
  if (owner == nullptr || QThread::currentThread() == owner->thread()) {
    ShowMessage(owner, kind, title, text);
    return;
  }
  QMetaObject::invokeMethod(
      owner, [owner, kind, title, text] { ShowMessage(owner, kind, title, text); }, Qt::BlockingQueuedConnection);
}

}  // namespace

void COperationMessages::Show(MessageKind kind, const MessageText& title, const MessageText& text) {
  {
    std::lock_guard lock(mutex_);
    const std::string key = KindKey(title.Source(), text.Source());
    auto it = seen_.find(key);
    if (it != seen_.end()) {
      ++it->second.repeats;
      return;
    }
    seen_.emplace(key, Seen{kind, title, text});
  }
  ShowOnUiThread(owner_.data(), kind, T(title), T(text));
}

void COperationMessages::EndOperation() {
  std::map<std::string, Seen> seen;
  {
    std::lock_guard lock(mutex_);
    // The swap leaves seen_ empty, so the next operation shows its first messages again.
    seen.swap(seen_);
  }
  QString summary;
  MessageKind kind = MessageKind::kInformation;
  QString title;
  for (const auto& [key, s] : seen) {
    // A message that came once has already been shown in full. One that came three times has
    // repeats 2 and is listed with "(+2)". Entries run in key order, and the first one listed
    // gives the box its title and kind.
    if (s.repeats == 0) continue;
    if (title.isEmpty()) {
      title = T(s.title);
      kind = s.kind;
    }
    summary += T(s.first) + QStringLiteral(" (+%1)\n").arg(s.repeats);
  }
  if (!summary.isEmpty()) ShowMessage(owner_.data(), kind, title, summary.trimmed());
}

}  // namespace vellumar::app
