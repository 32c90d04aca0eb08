#include "app/picture_view.h"

#include <QPainter>

namespace vellumar::app {

CPictureView::CPictureView(QWidget* parent) : QWidget(parent) {
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
}

void CPictureView::SetPicture(const QImage& picture, const QString& note) {
  picture_ = picture;
  note_ = note;
  update();
}

void CPictureView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect area = rect().adjusted(6, 6, -6, -6);
  if (!note_.isEmpty()) {
    const int noteHeight = fontMetrics().height() * 2 + 8;
    const QRect noteArea(area.left(), area.bottom() - noteHeight + 1, area.width(), noteHeight);
    painter.fillRect(noteArea, QColor(255, 244, 206));
    painter.setPen(QColor(150, 60, 0));
    painter.drawText(noteArea.adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, note_);
    area.setBottom(noteArea.top() - 6);
  }
  if (picture_.isNull() || area.width() <= 0 || area.height() <= 0) return;
  QSize size = picture_.size();
  if (size.width() > area.width() || size.height() > area.height()) size.scale(area.size(), Qt::KeepAspectRatio);
  const QRect target(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2,
                     size.width(), size.height());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture_);
  painter.setPen(QColor(200, 200, 200));
  painter.drawRect(target.adjusted(-1, -1, 0, 0));
}

}  // namespace vellumar::app
