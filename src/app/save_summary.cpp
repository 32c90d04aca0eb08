#include "app/save_summary.h"

#include "app/message_box.h"
#include "app/texts.h"

#include <QStringList>

namespace vellumar::app {

namespace {

// Lines of one list shown in the box; the rest are counted.
constexpr std::size_t kListedLines = 20;

template <typename Item, typename Line>
void AppendList(QString& text, const QString& heading, const std::vector<Item>& items, const Line& line) {
  if (items.empty()) return;
  text += "\n\n" + heading.arg(items.size());
  for (std::size_t i = 0; i < items.size() && i < kListedLines; ++i) text += "\n" + line(items[i]);
  if (items.size() > kListedLines) text += "\n" + T("……另有 %1 项").arg(items.size() - kListedLines);
}

}  // namespace

QString SaveSummaryText(const SaveTotals& totals) {
  QString text = (totals.stopped ? T("保存已停止：已保存 %1 个文件，%2 个文件夹，%3 字节")
                                 : T("保存结束：已保存 %1 个文件，%2 个文件夹，%3 字节"))
                     .arg(totals.saved.files)
                     .arg(totals.saved.folders)
                     .arg(totals.saved.bytes);
  std::vector<ItemFailure> notWritten = totals.skipped;
  notWritten.insert(notWritten.end(), totals.failures.begin(), totals.failures.end());
  AppendList(text, T("%1 项未能保存："), notWritten, [](const ItemFailure& f) {
    return QString::fromStdString(f.path) + T("：") + QString::fromStdString(f.reason);
  });
  AppendList(text, T("%1 项含无法读取的部分："), totals.damaged, [](const DamagedFile& d) {
    QStringList parts;
    if (d.unreadableBytes != 0 || (d.unreadableAttributes.empty() && d.damage.empty())) {
      parts << T("%1 字节无法读取（已写为零）").arg(d.unreadableBytes);
    }
    if (!d.damage.empty()) parts << T("内容不可信（%1）").arg(QString::fromStdString(d.damage));
    if (!d.unreadableAttributes.empty()) {
      parts << T("扩展属性未能全部读取（%1）").arg(QString::fromStdString(d.unreadableAttributes));
    }
    return QString::fromStdString(d.path) + T("：") + parts.join(T("；"));
  });
  return text;
}

void ShowSaveSummary(QWidget* parent, const SaveTotals& totals) {
  const bool whole = !totals.stopped && totals.skipped.empty() && totals.failures.empty() && totals.damaged.empty();
  ShowMessage(parent, whole ? MessageKind::kInformation : MessageKind::kWarning, T("保存结果"),
              SaveSummaryText(totals));
}

}  // namespace vellumar::app
