#include "app/save_figures.h"

#include <cmath>
#include <string>

#include "app/texts.h"
#include "core/text.h"

namespace vellumar::app {

namespace {

QString Size(uint64_t bytes) { return QString::fromStdString(StatusBarSizeText(bytes)); }

// h:mm:ss, rounded up to the next second.
QString Duration(double seconds) {
  const auto whole = static_cast<uint64_t>(std::ceil(seconds));
  return QStringLiteral("%1:%2:%3")
      .arg(whole / 3600)
      .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

std::optional<double> SaveRate(uint64_t bytesDone, double seconds) {
  if (bytesDone == 0 || !(seconds > 0)) return std::nullopt;
  return static_cast<double>(bytesDone) / seconds;
}

std::optional<double> SecondsLeft(uint64_t bytesDone, uint64_t bytesTotal, std::optional<double> rate) {
  if (!rate) return std::nullopt;
  const uint64_t left = bytesTotal > bytesDone ? bytesTotal - bytesDone : 0;
  return static_cast<double>(left) / *rate;
}

QString SaveFiguresText(const SizeTotals& done, const SizeTotals& total, double seconds) {
  const std::optional<double> rate = SaveRate(done.bytes, seconds);
  const std::optional<double> left = SecondsLeft(done.bytes, total.bytes, rate);
  const QString unknown = QStringLiteral("--");
  return T("已保存 %1 / %2 个文件，%3 / %4，%5/秒，剩余 %6")
      .arg(done.files)
      .arg(total.files)
      .arg(Size(done.bytes), Size(total.bytes),
           rate ? Size(static_cast<uint64_t>(*rate)) : unknown, left ? Duration(*left) : unknown);
}

}  // namespace vellumar::app
