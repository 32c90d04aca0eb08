/*
 * Shows a byte buffer as rows of offsets, hex cells and characters, all placed on a grid of
 * equally wide character columns. SetBytes takes the buffer and fits the volume column to its
 * highest offset, and resizeEvent chooses the bytes per row; both then renew the scroll ranges.
 * Columns derives the grid from these two values, and painting, RowText and the scroll width all
 * use it, so they stay in step. paintEvent draws only the rows in view.
 */
#include "app/hex_view.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "app/texts.h"

namespace vellumar::app {

namespace {

constexpr int kFileDigits = 8;
const QColor kHoleColor(150, 150, 150);
const QColor kUnreadableColor(200, 0, 0);
const QColor kUnreadableBack(255, 228, 228);
const QColor kHeadingBack(236, 236, 236);

// Pads with zeros to digits but never cuts: 0x1A with 4 digits gives "001A", while a longer value
// takes more room.
QString Hex(uint64_t value, int digits) { return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper(); }

// Only printable ASCII is shown as itself; control bytes and those from 0x7F up become a dot.
QChar Shown(std::byte b) {
  const auto c = static_cast<unsigned char>(b);
  return c >= 0x20 && c < 0x7F ? QChar(c) : QChar('.');
}

}  // namespace

// Character columns of a row: file offset, volume offset, the hex cells, the characters.
struct CHexView::Layout {
  int volume;
  int hex;
  int chars;
  int width;
  // Three columns a byte, and one more as a gap before the ninth. With hex at 24, byte 7 starts at
  // column 45 and byte 8 at 49.
  int HexColumn(int i) const { return hex + 3 * i + (i >= 8 ? 1 : 0); }
};

CHexView::CHexView(QWidget* parent) : QAbstractScrollArea(parent) {
  // The grid is measured by the width of "0", which holds for the other characters only in a
  // fixed-width font.
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// A null pointer empties the view: Rows is then 0 and only the heading is drawn.
void CHexView::SetBytes(std::shared_ptr<const PreviewBytes> bytes) {
  bytes_ = std::move(bytes);
  uint64_t highest = 0;
  if (bytes_)
    for (const VolumeRun& r : bytes_->runs) highest = std::max(highest, r.volumeOffset + r.length);
  // At least 12 digits, more where a run ends higher: an end at 2^48 needs 13. This must be set
  // before UpdateScrollRange, which measures the columns.
  volumeDigits_ = std::max(12, static_cast<int>(QString::number(highest, 16).size()));
  verticalScrollBar()->setValue(0);
  UpdateScrollRange();
  viewport()->update();
}

int CHexView::Rows() const {
  if (!bytes_) return 0;
  // Rounded up so that a partial last row counts: 17 bytes at 16 a row give 2 rows.
  return static_cast<int>((bytes_->bytes.size() + bytesPerRow_ - 1) / bytesPerRow_);
}

CHexView::Layout CHexView::Columns() const {
  Layout l;
  l.volume = kFileDigits + 2;
  l.hex = l.volume + volumeDigits_ + 2;
  // Two columns for the last cell's digits and two as a gap. With 12 volume digits and 16 bytes,
  // the last cell is at 70, the characters start at 74 and the width is 90.
  l.chars = l.HexColumn(bytesPerRow_ - 1) + 2 + 2;
  l.width = l.chars + bytesPerRow_;
  return l;
}

QString CHexView::VolumeColumn(uint64_t rowStart) const {
  // The volume offset of the row's start, from its first byte read from the volume.
  const uint64_t end = std::min<uint64_t>(rowStart + bytesPerRow_, bytes_->bytes.size());
  for (uint64_t at = rowStart; at < end; ++at) {
    // Counts back from the first byte with a volume offset to the row's start: if that is the
    // row's fifth byte, at 0x5004, the row shows 0x5000. The comparison keeps the unsigned
    // subtraction from wrapping.
    if (const auto volume = bytes_->VolumeOffsetOf(at); volume && *volume >= at - rowStart)
      return Hex(*volume - (at - rowStart), volumeDigits_);
  }
  return QStringLiteral("-").rightJustified(volumeDigits_);
}

QString CHexView::RowText(int row) const {
  if (!bytes_ || row < 0 || row >= Rows()) return {};
  const Layout l = Columns();
  const uint64_t start = static_cast<uint64_t>(row) * bytesPerRow_;
  QString line = Hex(start, kFileDigits) + QStringLiteral("  ") + VolumeColumn(start);
  QString chars;
  for (int i = 0; i < bytesPerRow_ && start + i < bytes_->bytes.size(); ++i) {
    const uint64_t at = start + i;
    const ByteState state = bytes_->StateAt(at);
    // Padding to the cell's column also makes the gap in the middle of the row.
    line = line.leftJustified(l.HexColumn(i));
    line += state == ByteState::kUnreadable ? QStringLiteral("??") : Hex(static_cast<uint8_t>(bytes_->bytes[at]), 2);
    chars += state == ByteState::kUnreadable ? QChar('?') : Shown(bytes_->bytes[at]);
  }
  // A short last row is padded, so its characters line up with those above.
  return line.leftJustified(l.chars) + chars;
}

void CHexView::UpdateScrollRange() {
  const int lineHeight = fontMetrics().height();
  // A view 300 pixels high with lines of 15 shows 19 rows; 100 rows then scroll from 0 to 81.
  const int visible = std::max(1, viewport()->height() / lineHeight - 1);  // the heading takes a line
  verticalScrollBar()->setRange(0, std::max(0, Rows() - visible));
  verticalScrollBar()->setPageStep(visible);
  // The 8 pixels are margin; painting starts 4 pixels in.
  const int textWidth = Columns().width * fontMetrics().horizontalAdvance(QLatin1Char('0')) + 8;
  horizontalScrollBar()->setRange(0, std::max(0, textWidth - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
}

void CHexView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Sixteen bytes a row where they fit, else eight.
  const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
  const int saved = bytesPerRow_;
  // Columns reads bytesPerRow_, so 16 has to be set before its width can be tested.
  bytesPerRow_ = 16;
  if (Columns().width * charWidth + 8 > viewport()->width()) bytesPerRow_ = 8;
  if (saved != bytesPerRow_) {
    // The scroll bar counts rows, so the position is carried over as a byte: row 10 of 16 bytes is
    // byte 160, which is row 20 of 8. The range is renewed first, since setValue clamps to it.
    const int firstByte = verticalScrollBar()->value() * saved;
    UpdateScrollRange();
    verticalScrollBar()->setValue(firstByte / bytesPerRow_);
  } else {
    UpdateScrollRange();
  }
}

void CHexView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QFontMetrics metrics = fontMetrics();
  const int lineHeight = metrics.height();
  const int charWidth = metrics.horizontalAdvance(QLatin1Char('0'));
  const int left = 4 - horizontalScrollBar()->value();
  const Layout l = Columns();
  const auto x = [&](int column) { return left + column * charWidth; };
  painter.fillRect(QRect(0, 0, viewport()->width(), lineHeight), kHeadingBack);
  painter.setPen(palette().color(QPalette::PlaceholderText));
  // The heading's parts at their columns: its Chinese characters are wider than the digits.
  painter.drawText(QPoint(x(0), metrics.ascent()), T("文件偏移"));
  painter.drawText(QPoint(x(l.volume), metrics.ascent()), T("卷偏移"));
  for (int i = 0; i < bytesPerRow_; ++i)
    painter.drawText(QPoint(x(l.HexColumn(i)), metrics.ascent()), Hex(static_cast<uint64_t>(i), 2));
  painter.drawText(QPoint(x(l.chars), metrics.ascent()), T("字符"));
  if (!bytes_) return;
  const QColor text = palette().color(QPalette::Text);
  const QColor offsets = palette().color(QPalette::PlaceholderText);
  const int first = verticalScrollBar()->value();
  // One row more than fits, for the one cut off at the bottom edge.
  const int shown = viewport()->height() / lineHeight + 1;
  for (int row = first; row < std::min(Rows(), first + shown); ++row) {
    const int top = (row - first + 1) * lineHeight;
    const int base = top + metrics.ascent();
    const uint64_t start = static_cast<uint64_t>(row) * bytesPerRow_;
    painter.setPen(offsets);
    painter.drawText(QPoint(x(0), base), Hex(start, kFileDigits));
    painter.drawText(QPoint(x(l.volume), base), VolumeColumn(start));
    for (int i = 0; i < bytesPerRow_ && start + i < bytes_->bytes.size(); ++i) {
      const uint64_t at = start + i;
      const ByteState state = bytes_->StateAt(at);
      const auto value = static_cast<uint8_t>(bytes_->bytes[at]);
      if (state == ByteState::kUnreadable) {
        // The backgrounds go in before the text, which they would otherwise cover.
        painter.fillRect(QRect(x(l.HexColumn(i)), top, 2 * charWidth, lineHeight), kUnreadableBack);
        painter.fillRect(QRect(x(l.chars + i), top, charWidth, lineHeight), kUnreadableBack);
      }
      painter.setPen(state == ByteState::kRead ? text : state == ByteState::kHole ? kHoleColor : kUnreadableColor);
      // Unreadable bytes get the same placeholders here as in RowText; a change to one belongs in
      // the other.
      painter.drawText(QPoint(x(l.HexColumn(i)), base), state == ByteState::kUnreadable ? QStringLiteral("??") : Hex(value, 2));
      painter.drawText(QPoint(x(l.chars + i), base),
                       QString(state == ByteState::kUnreadable ? QChar('?') : Shown(bytes_->bytes[at])));
    }
  }
}

}  // namespace vellumar::app
