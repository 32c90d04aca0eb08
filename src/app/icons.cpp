/*
 * Paints the command icons, the disk icon and the splash picture in code, and takes folder and
 * file icons from the desktop theme with the style's icons as fallback. The small drawing
 * functions each paint one shape and leave their pen and brush set in the painter, so a caller
 * sets its own before drawing more. Draw combines them into one picture per glyph, and CommandIcon
 * adds a faint grey copy for the disabled state. FileIcon keeps what it has looked up in a cache
 * shared by all calls.
 */
#include "app/icons.h"

#include <QApplication>
#include <QHash>
#include <QLinearGradient>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <cmath>

namespace vellumar::app {
namespace {

// The coordinates in Draw are written for a canvas of this size, so changing it alone would not
// scale the pictures.
constexpr int kSize = 48;

// A disk drawn as a flat cylinder.
void DrawDisk(QPainter& p, const QRectF& box, const QColor& colour) {
  // The height of the end ellipses. The sides start and end half of it inside the box: with a box
  // 36 high, lip is 9 and the sides begin 4.5 below the top.
  const qreal lip = box.height() / 4;
  QLinearGradient fill(box.topLeft(), box.topRight());
  fill.setColorAt(0, colour.lighter(140));
  fill.setColorAt(1, colour.darker(130));
  p.setPen(QPen(colour.darker(180), 1.5));
  p.setBrush(fill);
  QPainterPath body;
  body.moveTo(box.left(), box.top() + lip / 2);
  body.lineTo(box.left(), box.bottom() - lip / 2);
  // Angles run counter-clockwise from the right, so this goes from the left edge through the
  // bottom to the right edge, where the next line continues upwards.
  body.arcTo(QRectF(box.left(), box.bottom() - lip, box.width(), lip), 180, 180);
  body.lineTo(box.right(), box.top() + lip / 2);
  body.closeSubpath();
  p.drawPath(body);
  // The lid comes last, to cover the straight edge that closes the body at the top.
  p.setBrush(colour.lighter(160));
  p.drawEllipse(QRectF(box.left(), box.top(), box.width(), lip));
}

void DrawArrow(QPainter& p, QPointF from, QPointF to, const QColor& colour) {
  p.setPen(QPen(colour, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(from, to);
  const QPointF d = to - from;
  const qreal len = std::hypot(d.x(), d.y());
  // Without a length there is no direction, and the division below would be by zero.
  if (len == 0) return;
  // u points along the arrow and n across it, both of length 1, so the head has the same size
  // whatever the arrow's length.
  const QPointF u = d / len, n(-u.y(), u.x());
  p.setBrush(colour);
  // The tip lies 4 beyond the end point and the base 8 before it. For an arrow from (14, 26) to
  // (36, 26) the corners are (40, 26), (28, 33) and (28, 19).
  p.drawPolygon(QPolygonF({to + u * 4, to - u * 8 + n * 7, to - u * 8 - n * 7}));
}

void DrawMagnifier(QPainter& p, QPointF centre, qreal r) {
  p.setPen(QPen(QColor(60, 60, 60), 4, Qt::SolidLine, Qt::RoundCap));
  // The handle starts just inside the rim, at about 0.99 r from the centre, so that the lens drawn
  // afterwards joins it without a gap.
  p.drawLine(centre + QPointF(r * 0.7, r * 0.7), centre + QPointF(r * 1.6, r * 1.6));
  p.setPen(QPen(QColor(40, 40, 40), 2.5));
  p.setBrush(QColor(200, 230, 255, 200));
  p.drawEllipse(centre, r, r);
}

void DrawCheck(QPainter& p, const QRectF& box, bool checked) {
  p.setPen(QPen(QColor(50, 50, 50), 2));
  p.setBrush(Qt::white);
  p.drawRoundedRect(box, 3, 3);
  if (!checked) return;
  p.setPen(QPen(QColor(0, 140, 0), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPointF a = box.topLeft();
  const qreal w = box.width(), h = box.height();
  // The points are fractions of the box, so the tick scales with it; the pen's width does not.
  p.drawPolyline(
      QPolygonF({a + QPointF(w * 0.2, h * 0.5), a + QPointF(w * 0.42, h * 0.75), a + QPointF(w * 0.85, h * 0.22)}));
}

void DrawFolder(QPainter& p, const QRectF& box) {
  p.setPen(QPen(QColor(150, 110, 20), 1.5));
  p.setBrush(QColor(245, 200, 80));
  QPainterPath path;
  path.moveTo(box.left(), box.top() + box.height() * 0.2);
  path.lineTo(box.left() + box.width() * 0.4, box.top() + box.height() * 0.2);
  path.lineTo(box.left() + box.width() * 0.5, box.top() + box.height() * 0.35);
  path.lineTo(box.right(), box.top() + box.height() * 0.35);
  path.lineTo(box.right(), box.bottom());
  path.lineTo(box.left(), box.bottom());
  path.closeSubpath();
  p.drawPath(path);
}

QPixmap Draw(Glyph glyph) {
  QPixmap pixmap(kSize, kSize);
  // A new pixmap's content is undefined, so it is cleared before anything is drawn.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor blue(40, 90, 200), green(0, 140, 60), red(200, 40, 40), grey(120, 120, 130);
  // Within a case the order is the stacking order: later shapes lie over earlier ones. A glyph
  // without a case would give an empty, transparent picture.
  switch (glyph) {
    case Glyph::kOpenImage:
      DrawFolder(p, QRectF(4, 14, 40, 28));
      DrawArrow(p, QPointF(24, 38), QPointF(24, 10), blue);
      break;
    case Glyph::kMakeImage:
      DrawDisk(p, QRectF(4, 8, 18, 34), grey);
      DrawDisk(p, QRectF(28, 8, 16, 34), blue);
      DrawArrow(p, QPointF(14, 26), QPointF(36, 26), green);
      break;
    case Glyph::kSearchPartitions:
      DrawDisk(p, QRectF(6, 6, 28, 36), grey);
      DrawMagnifier(p, QPointF(28, 26), 9);
      break;
    case Glyph::kPartitionTable:
      p.setPen(QPen(QColor(40, 40, 40), 1.5));
      for (int i = 0; i < 4; ++i) {
        p.setBrush(i % 2 ? QColor(180, 200, 240) : QColor(230, 230, 240));
        // Four rows of height 8 from y = 8 to y = 40, touching each other.
        p.drawRect(QRectF(6, 8 + i * 8, 36, 8));
      }
      DrawArrow(p, QPointF(30, 44), QPointF(44, 30), red);
      break;
    case Glyph::kFreeSpace:
      DrawDisk(p, QRectF(6, 6, 26, 36), grey);
      p.setPen(QPen(green, 2, Qt::DashLine));
      // DrawDisk left its lid colour as the brush; without this the dashed box would be filled and
      // hide the disk behind it.
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(26, 22, 18, 18));
      break;
    case Glyph::kRegion:
      DrawDisk(p, QRectF(8, 6, 32, 38), grey);
      p.setPen(QPen(red, 3));
      p.drawLine(QPointF(10, 22), QPointF(38, 22));
      p.drawLine(QPointF(10, 32), QPointF(38, 32));
      break;
    case Glyph::kReopen:
      DrawDisk(p, QRectF(10, 10, 28, 30), blue);
      p.setPen(QPen(green, 4, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      // drawArc counts in sixteenths of a degree. The arc runs counter-clockwise from 30 to 330
      // degrees, leaving a gap of 60 at the right.
      p.drawArc(QRectF(4, 4, 40, 40), 30 * 16, 300 * 16);
      break;
    case Glyph::kRecover:
      DrawFolder(p, QRectF(4, 20, 28, 22));
      DrawArrow(p, QPointF(20, 10), QPointF(42, 32), green);
      break;
    case Glyph::kRecoverChecked:
      DrawCheck(p, QRectF(4, 6, 20, 20), true);
      DrawFolder(p, QRectF(18, 24, 26, 20));
      break;
    case Glyph::kSelectAll:
      DrawCheck(p, QRectF(4, 4, 18, 18), true);
      DrawCheck(p, QRectF(26, 4, 18, 18), true);
      DrawCheck(p, QRectF(4, 26, 18, 18), true);
      DrawCheck(p, QRectF(26, 26, 18, 18), true);
      break;
    case Glyph::kUnselectAll:
      DrawCheck(p, QRectF(4, 4, 18, 18), false);
      DrawCheck(p, QRectF(26, 4, 18, 18), false);
      DrawCheck(p, QRectF(4, 26, 18, 18), false);
      DrawCheck(p, QRectF(26, 26, 18, 18), false);
      break;
    case Glyph::kScanFiles:
      DrawFolder(p, QRectF(4, 6, 30, 24));
      DrawMagnifier(p, QPointF(28, 28), 9);
      break;
  }
  return pixmap;
}

// A pixmap seen disabled: grey and faint.
QPixmap Disabled(const QPixmap& normal) {
  // This format has 32 bits a pixel with colours not multiplied by alpha. The cast to QRgb below
  // needs the first; writing grey and alpha independently needs the second.
  QImage image = normal.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int g = qGray(line[x]);
      // Halving alpha keeps transparent pixels transparent, while opaque ones drop from 255 to
      // 127.
      line[x] = qRgba(g, g, g, qAlpha(line[x]) / 2);
    }
  }
  return QPixmap::fromImage(image);
}

}  // namespace

QIcon CommandIcon(Glyph glyph) {
  const QPixmap normal = Draw(glyph);
  QIcon icon(normal);
  // With its own disabled picture, the icon does not depend on the one the style would generate.
  icon.addPixmap(Disabled(normal), QIcon::Disabled);
  return icon;
}

QIcon DiskIcon() {
  // Drawn directly at 16 by 16 instead of being scaled down from the larger canvas.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  DrawDisk(p, QRectF(2, 1, 12, 14), QColor(110, 110, 130));
  return QIcon(pixmap);
}

QIcon FolderIcon() {
  // Made at the first call, not at program start, because the style needs an existing
  // QApplication.
  static const QIcon icon =
      QIcon::fromTheme(QStringLiteral("folder"), QApplication::style()->standardIcon(QStyle::SP_DirIcon));
  return icon;
}

QIcon FileIcon(const QString& fileName) {
  // The cache has no lock, so calls must come from one thread, the one that handles the GUI.
  static QHash<QString, QIcon> cache;
  static const QMimeDatabase mimes;
  // Only the name is matched and no file is opened, so this also works for names that do not exist
  // on this system. The key is the icon's name, so extensions with the same icon share an entry.
  const QString type = mimes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).iconName();
  auto it = cache.find(type);
  if (it != cache.end()) return *it;
  // Tried in turn: the type's own icon, the theme's generic text icon, then the style's file icon.
  const QIcon fallback =
      QIcon::fromTheme(QStringLiteral("text-x-generic"), QApplication::style()->standardIcon(QStyle::SP_FileIcon));
  const QIcon icon = QIcon::fromTheme(type, fallback);
  cache.insert(type, icon);
  return icon;
}

QPixmap SplashPixmap(const QString& title) {
  QPixmap pixmap(480, 260);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 260);
  sky.setColorAt(0, QColor(30, 60, 130));
  sky.setColorAt(1, QColor(10, 20, 50));
  // The gradient covers the whole pixmap, so no clearing is needed before it.
  p.fillRect(pixmap.rect(), sky);
  DrawDisk(p, QRectF(40, 70, 90, 120), QColor(150, 160, 190));
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setPointSize(24);
  font.setBold(true);
  p.setFont(font);
  // The title's box starts 20 to the right of the disk, which ends at 130, and leaves 10 free at
  // the right edge.
  p.drawText(QRectF(150, 80, 320, 60), Qt::AlignLeft | Qt::AlignVCenter, title);
  return pixmap;
}

}  // namespace vellumar::app
