/*
 * Draws a horizontal bar for each top-level row of the model, with its volumes and free gaps as
 * segments scaled to the widget's width. Rebuild makes the bars from the model's rows, then Place
 * turns them into pixel rectangles; painting, clicks and tooltips work from those rectangles. A
 * segment refers to its bar and entry by index, so bars_ must not change without a new Place. The
 * selected row is kept in the selection model passed in: a click sets it there, and its change
 * signal triggers the repaint. The bars hold DiskRow pointers, which a model reset frees, so a
 * reset leads straight to Rebuild.
 */
#include "app/disk_map_widget.h"

#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>

#include "app/texts.h"
#include "core/text.h"
#include "fs/probe_table.h"

namespace vellumar::app {
namespace {

constexpr int kMargin = 8;
constexpr int kLabelWidth = 190;
constexpr int kSingleLane = 38;   // a bar whose table entries lie side by side
constexpr int kStackedLane = 22;  // each lane of a bar whose entries overlap
constexpr int kFoundLane = 20;
constexpr int kGap = 3;
constexpr int kBarSpacing = 10;
constexpr int kLegendHeight = 20;
constexpr int kFewestPixels = 4;  // the narrowest a volume is drawn

const QColor kOverlapColour(200, 30, 30);
const QColor kFreeColour(238, 238, 238);
const QColor kFreeHatch(208, 208, 208);

QColor ColourOfEntry(const DiskMapEntry& e) {
  const MapColour c = ColourOf(e);
  return {c.red, c.green, c.blue};
}

// A weighted brightness in integers: the weights add up to 1000, so the limit is 150 on a scale of
// 0 to 255. Yellow (255, 255, 0) gives 225930 and is light; (200, 30, 30) gives 80830 and is dark.
bool IsLight(const QColor& c) { return c.red() * 299 + c.green() * 587 + c.blue() * 114 > 150 * 1000; }

QString ContentName(const DiskMapEntry& e) {
  switch (e.content) {
    case MapContent::kFree: return T("空闲");
    case MapContent::kLvmMember: return QStringLiteral("LVM");
    case MapContent::kDynamicMember: return T("动态磁盘");
    case MapContent::kUnknown: return T("未识别");
    case MapContent::kFileSystem: break;
  }
  // The length is passed along, so the text does not have to end in a zero byte.
  return QString::fromUtf8(FsKindText(e.fsKind).data(), static_cast<int>(FsKindText(e.fsKind).size()));
}

// The font at a fraction of its size, whether it is set in points or in pixels.
QFont Scaled(QFont font, double factor) {
  // Qt reports a point size of -1 for a font set in pixels, which selects the other branch. There
  // the result is rounded and kept at 8 or more: 13 * 0.85 gives 11, while 8 * 0.85 stays 8.
  if (font.pointSizeF() > 0)
    font.setPointSizeF(font.pointSizeF() * factor);
  else
    font.setPixelSize(std::max(8, static_cast<int>(font.pixelSize() * factor + 0.5)));
  return font;
}

QString Size(uint64_t sectors) { return QString::fromStdString(SizeText(sectors * SECTOR_SIZE)); }

// One lane is 38 pixels high, two are 44 and three are 66.
int TableHeight(const DiskMap& map) { return map.tableLanes <= 1 ? kSingleLane : map.tableLanes * kStackedLane; }

// The row of each entry of a disk's map: the child row of its partition or logical volume.
std::vector<const DiskRow*> EntryRows(const DiskRow& disk, const DiskMap& map) {
  // The result has one element per map entry in the same order, so an entry's index also finds its
  // row. Entries without a row, such as free gaps, get nullptr. Rows are matched by the address of
  // the record, so the row and the map must come from the same DiskInfo; a negative index means
  // none and is ruled out before the cast.
  std::vector<const DiskRow*> rows;
  for (const DiskMapEntry& e : map.entries) {
    const DiskRow* found = nullptr;
    for (const auto& child : disk.children) {
      if ((e.partition >= 0 && child->partition == &disk.disk->partitions[static_cast<std::size_t>(e.partition)]) ||
          (e.logicalVolume >= 0 &&
           child->logicalVolume == &disk.disk->logicalVolumes[static_cast<std::size_t>(e.logicalVolume)]))
        found = child.get();
    }
    rows.push_back(found);
  }
  return rows;
}

}  // namespace

CDiskMapWidget::CDiskMapWidget(const DiskList& disks, CDiskListModel* model, QItemSelectionModel* selection,
                               QWidget* parent)
    : QWidget(parent), disks_(disks), model_(model), selection_(selection) {
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  connect(model_, &QAbstractItemModel::modelReset, this, &CDiskMapWidget::Rebuild);
  connect(selection_, &QItemSelectionModel::currentChanged, this, [this] { update(); });
  // The model may have been filled before the connection above was made, so its reset signal would
  // have been missed.
  Rebuild();
}

void CDiskMapWidget::Rebuild() {
  bars_.clear();
  for (int i = 0; i < model_->DiskCount(); ++i) {
    const DiskRow* row = model_->RowAt(model_->index(i, 0));
    Bar bar;
    bar.disk = row;
    // The size comes from DiskSizeBytes and not from the record, so a dynamic-disk group with no
    // size of its own is laid out over the sum of its members.
    bar.map = LayOutDisk(*row->disk, DiskSizeBytes(disks_, *row->disk) / SECTOR_SIZE);
    bar.rows = EntryRows(*row, bar.map);
    bars_.push_back(std::move(bar));
  }
  // The rectangles have to be renewed before the next paint or mouse event, as the old ones refer
  // to bars that are gone. The layout is then told that the size hint has changed.
  Place();
  updateGeometry();
  update();
}

// Found volumes have lanes of their own below the table's. Two table lanes and one found lane take
// 44 + 3 + 20 = 67 pixels; without found lanes the gap is dropped too.
int CDiskMapWidget::BarHeight(const DiskMap& map) const {
  return TableHeight(map) + (map.foundLanes > 0 ? kGap + map.foundLanes * kFoundLane : 0);
}

void CDiskMapWidget::Place() {
  segments_.clear();
  const int left = kMargin + kLabelWidth;
  // A widget 800 pixels wide leaves 800 - 198 - 8 = 594 for the bars. The minimum of 60 keeps the
  // width positive in a very narrow widget.
  const int width = std::max(60, this->width() - left - kMargin);
  int y = kMargin;
  for (std::size_t b = 0; b < bars_.size(); ++b) {
    Bar& bar = bars_[b];
    const int tableHeight = TableHeight(bar.map);
    bar.label = QRect(kMargin, y, kLabelWidth - kMargin, std::max(tableHeight, kSingleLane));
    bar.bar = QRect(left, y, width, BarHeight(bar.map));
    // The fit is in columns counted from the bar's left edge, so left is added to its results here
    // and below.
    const MapFit fit = FitMap(bar.map, width, kFewestPixels);
    bar.diskEndX = left + fit.diskEndColumn;
    const int laneHeight = bar.map.tableLanes <= 1 ? tableHeight : kStackedLane;
    for (std::size_t i = 0; i < bar.map.entries.size(); ++i) {
      const DiskMapEntry& e = bar.map.entries[i];
      // Found entries count their lanes from below the table part. In a bar at y = 8 with one
      // table lane, found lane 1 starts at 8 + 38 + 3 + 20 = 69.
      const int top = e.found ? y + tableHeight + kGap + e.lane * kFoundLane : y + e.lane * laneHeight;
      const int height = e.found ? kFoundLane : laneHeight;
      segments_.push_back({QRect(left + fit.entries[i].first, top, fit.entries[i].count, height), b, i});
    }
    y += std::max(bar.label.height(), bar.bar.height()) + kBarSpacing;
  }
  legend_ = QRect(kMargin, y, this->width() - 2 * kMargin, kLegendHeight);
}

// Has to add up the same heights as Place, or the legend would be cut off. One plain bar needs 8 +
// 20 + 8 + 38 + 10 = 84: Place puts the legend at 56, it ends at 76, and a margin of 8 remains.
QSize CDiskMapWidget::sizeHint() const {
  int height = kMargin + kLegendHeight + kMargin;
  for (const Bar& bar : bars_) height += std::max(kSingleLane, BarHeight(bar.map)) + kBarSpacing;
  return {kLabelWidth + 600, height};
}

// The minimum height is the full height, so a surrounding scroll area scrolls the map instead of
// squeezing it.
QSize CDiskMapWidget::minimumSizeHint() const { return {kLabelWidth + 120, sizeHint().height()}; }

void CDiskMapWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new width changes the pixel positions but not the layout of the disks, so the bars are kept.
  Place();
}

// The result points into segments_ and is valid until the next Place.
const CDiskMapWidget::Segment* CDiskMapWidget::SegmentAt(const QPoint& at) const {
  // Volumes before free gaps: a free gap never lies under a volume, but a one-pixel volume
  // sits between two gaps.
  const Segment* gap = nullptr;
  for (const Segment& s : segments_) {
    if (!s.rect.contains(at)) continue;
    if (bars_[s.bar].map.entries[s.entry].IsVolume()) return &s;
    gap = &s;
  }
  return gap;
}

// Falls back in steps: the volume under the point, then the disk for a free gap, a label or an
// empty part of a bar, and nullptr outside the bars.
const DiskRow* CDiskMapWidget::RowAt(const QPoint& at) const {
  if (const Segment* s = SegmentAt(at)) {
    const DiskRow* row = bars_[s->bar].rows[s->entry];
    return row ? row : bars_[s->bar].disk;
  }
  for (const Bar& bar : bars_)
    if (bar.label.contains(at) || bar.bar.contains(at)) return bar.disk;
  return nullptr;
}

QRect CDiskMapWidget::RowRect(const DiskRow* row) const {
  // Free gaps are stored with a nullptr row, so without this check a null row would match the
  // first gap.
  if (row == nullptr) return {};
  for (const Segment& s : segments_)
    if (bars_[s.bar].rows[s.entry] == row) return s.rect;
  for (const Bar& bar : bars_)
    if (bar.disk == row) return bar.bar;
  return {};
}

const DiskRow* CDiskMapWidget::Highlighted() const { return model_->RowAt(selection_->currentIndex()); }

// The click changes the shared selection model and nothing else; the repaint and any other view
// follow from its signal. The Rows flag extends the selection from column 0 to the whole row.
void CDiskMapWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  if (const DiskRow* row = RowAt(event->position().toPoint()))
    selection_->setCurrentIndex(model_->IndexOf(row), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CDiskMapWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  const DiskRow* row = RowAt(event->position().toPoint());
  // RowAt answers with the disk for gaps and labels, so a double-click there is dropped here.
  if (row && row->IsVolume()) emit rowDoubleClicked(row);
}

QString CDiskMapWidget::ToolTip(const Bar& bar, std::size_t entry) const {
  const DiskMapEntry& e = bar.map.entries[entry];
  const DiskRow* row = bar.rows[entry];
  QStringList lines;
  if (row) {
    // The tooltip is rich text, so names are escaped; a "<" in one would otherwise be read as
    // markup.
    lines << QStringLiteral("<b>%1</b>").arg(row->texts[0].toHtmlEscaped());
    lines << T("文件类型") + QStringLiteral(": ") + (row->texts[2].isEmpty() ? ContentName(e) : row->texts[2]);
    if (!row->texts[1].isEmpty()) lines << T("标签") + QStringLiteral(": ") + row->texts[1].toHtmlEscaped();
  } else {
    lines << QStringLiteral("<b>%1</b>").arg(ContentName(e));
  }
  // Volumes laid end to end have no real position on a disk, so their start sector is left out.
  if (!bar.map.endToEnd) lines << T("起始扇区") + QStringLiteral(": %1").arg(e.startSector);
  lines << T("扇区数") + QStringLiteral(": %1").arg(e.sectorCount);
  lines << T("大小") + QStringLiteral(": ") + Size(e.sectorCount);
  if (e.found) lines << T("搜索找到的分区");
  if (e.overlaps) lines << T("与其他分区重叠");
  if (e.pastEnd) lines << T("超出磁盘末尾（磁盘共 %1 扇区）").arg(bar.map.diskSectors);
  return lines.join(QStringLiteral("<br>"));
}

bool CDiskMapWidget::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  auto* help = static_cast<QHelpEvent*>(event);
  if (const Segment* s = SegmentAt(help->pos())) {
    const Bar& bar = bars_[s->bar];
    // Passing the rectangle makes Qt hide the tip once the pointer leaves the segment, so the next
    // segment can show its own.
    QToolTip::showText(help->globalPos(), ToolTip(bar, s->entry), this, s->rect);
    return true;
  }
  for (const Bar& bar : bars_) {
    if (!bar.label.contains(help->pos())) continue;
    QString text = QStringLiteral("<b>%1</b><br>").arg(bar.disk->texts[0].toHtmlEscaped()) + T("大小") +
                   QStringLiteral(": ") + bar.disk->texts[4];
    if (bar.map.endToEnd) text += QStringLiteral("<br>") + T("卷组的卷依次排列，不表示其所在位置");
    QToolTip::showText(help->globalPos(), text, this, bar.label);
    return true;
  }
  QToolTip::hideText();
  event->ignore();
  return true;
}

void CDiskMapWidget::PaintSegment(QPainter& painter, const Bar& bar, const Segment& segment, bool highlighted) const {
  const DiskMapEntry& e = bar.map.entries[segment.entry];
  // An outline drawn with a one-pixel pen reaches one pixel past its rectangle on the right and at
  // the bottom. The reduced rectangle keeps it inside: a segment 4 wide gives 3, whose outline
  // covers 4 columns.
  const QRect r = segment.rect.adjusted(0, 0, -1, -1);
  // A segment of no width gives -1 here and is skipped. One of a single pixel gives 0 and still
  // gets its outline.
  if (r.width() < 0) return;
  QColor text;
  QString line1, line2;
  const DiskRow* row = bar.rows[segment.entry];
  if (!e.IsVolume()) {
    painter.fillRect(r, kFreeColour);
    painter.fillRect(r, QBrush(kFreeHatch, Qt::BDiagPattern));
    text = QColor(110, 110, 110);
    line1 = T("空闲");
    line2 = Size(e.sectorCount);
  } else {
    const QColor base = ColourOfEntry(e);
    if (e.found) {
      // Found volumes: the colour of their kind, paler, in a dashed frame.
      painter.fillRect(r, base.lighter(150));
      painter.setPen(QPen(base.darker(150), 1, Qt::DashLine));
    } else {
      QLinearGradient shade(r.topLeft(), r.bottomLeft());
      shade.setColorAt(0, base.lighter(118));
      shade.setColorAt(1, base.darker(108));
      painter.fillRect(r, shade);
      painter.setPen(base.darker(150));
    }
    painter.drawRect(r);
    if (e.overlaps) {
      painter.setPen(QPen(kOverlapColour, 2));
      painter.drawRect(r.adjusted(1, 1, 0, 0));
    }
    // The contrast is judged on the colour actually filled in, which for found volumes is the
    // paler one.
    text = IsLight(e.found ? base.lighter(150) : base) ? QColor(20, 20, 20) : QColor(255, 255, 255);
    line1 = row ? row->texts[0] : ContentName(e);
    line2 = (row && !row->texts[2].isEmpty() ? row->texts[2] : ContentName(e)) + QStringLiteral("  ") +
            Size(e.sectorCount);
  }
  if (highlighted) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
    painter.drawRect(r.adjusted(1, 1, -1, -1));
  }
  const QRect inner = r.adjusted(4, 1, -3, -1);
  const QFont font = Scaled(this->font(), e.found ? 0.85 : 0.92);
  QFont bold = font;
  bold.setBold(true);
  const QFontMetrics metrics(font);
  // Text where a few letters of it fit; an ellipsis alone tells nothing.
  auto draw = [&](const QRect& where, const QFont& f, const QString& line) {
    const QString shown = QFontMetrics(f).elidedText(line, Qt::ElideRight, where.width());
    // An elided text of fewer than three characters is dropped: "sda1" cut to one letter and the
    // ellipsis is not drawn. A short name that fits whole, such as "C:", is.
    if (shown.size() < 3 && shown != line) return;
    painter.setFont(f);
    painter.setPen(text);
    painter.drawText(where, Qt::AlignLeft | Qt::AlignVCenter, shown);
  };
  // Two lines are drawn where the font allows it. A single 38-pixel lane has 35 left inside,
  // enough for two lines of 15; a stacked lane has 19 and gets one line.
  if (inner.height() >= 2 * metrics.height()) {
    const QRect top(inner.left(), inner.center().y() - metrics.height(), inner.width(), metrics.height());
    draw(top, bold, line1);
    draw(top.translated(0, metrics.height()), font, line2);
  } else if (e.found) {
    draw(inner, font, line1 + QStringLiteral("  ") + line2);
  } else {
    // With room for one line, a volume shows its name and a gap its size, since the hatching
    // already marks it as free.
    draw(inner, e.IsVolume() ? bold : font, e.IsVolume() ? line1 : line2);
  }
}

void CDiskMapWidget::PaintLegend(QPainter& painter, const QRect& area) const {
  struct Item {
    QColor colour;
    QString name;
    enum { kVolume, kFree, kFound, kOverlap, kPastEnd } kind;
  };
  // The legend lists what occurs in the bars: first the kinds of content, then the markings for
  // free, found, overlapping and past-the-end entries.
  std::vector<Item> items;
  bool free = false, found = false, overlap = false, pastEnd = false;
  for (const Bar& bar : bars_) {
    for (const DiskMapEntry& e : bar.map.entries) {
      free = free || !e.IsVolume();
      found = found || e.found;
      overlap = overlap || e.overlaps;
      pastEnd = pastEnd || e.pastEnd;
      if (!e.IsVolume()) continue;
      const Item item{ColourOfEntry(e), ContentName(e), Item::kVolume};
      // Kinds are told apart by name, so a name appears once, with the colour of the first entry
      // that has it.
      if (std::none_of(items.begin(), items.end(), [&](const Item& i) { return i.name == item.name; }))
        items.push_back(item);
    }
  }
  if (free) items.push_back({kFreeColour, T("空闲"), Item::kFree});
  if (found) items.push_back({QColor(150, 150, 150), T("搜索找到的分区"), Item::kFound});
  if (overlap) items.push_back({kOverlapColour, T("重叠的分区"), Item::kOverlap});
  if (pastEnd) items.push_back({kOverlapColour, T("超出磁盘末尾"), Item::kPastEnd});
  const QFont font = Scaled(this->font(), 0.92);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  int x = area.left();
  for (const Item& item : items) {
    const QRect swatch(x, area.center().y() - 6, 18, 12);
    switch (item.kind) {
      case Item::kVolume: painter.fillRect(swatch, item.colour); break;
      case Item::kFree:
        painter.fillRect(swatch, kFreeColour);
        painter.fillRect(swatch, QBrush(kFreeHatch, Qt::BDiagPattern));
        break;
      case Item::kFound:
        painter.fillRect(swatch, item.colour.lighter(150));
        painter.setPen(QPen(item.colour.darker(150), 1, Qt::DashLine));
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
        break;
      case Item::kOverlap:
        painter.setPen(QPen(item.colour, 2));
        painter.drawRect(swatch.adjusted(1, 1, -1, -1));
        break;
      case Item::kPastEnd:
        painter.fillRect(swatch, QBrush(item.colour, Qt::FDiagPattern));
        painter.fillRect(QRect(swatch.left(), swatch.top(), 2, swatch.height()), item.colour);
        break;
    }
    // These two kinds have only been filled so far and get a thin frame here; the others drew
    // their own marking above.
    if (item.kind == Item::kVolume || item.kind == Item::kFree) {
      painter.setPen(item.colour.darker(150));
      painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    }
    painter.setPen(palette().color(QPalette::Text));
    const int textWidth = metrics.horizontalAdvance(item.name);
    painter.drawText(QRect(swatch.right() + 5, area.top(), textWidth + 2, area.height()), Qt::AlignVCenter, item.name);
    // The next item starts 16 pixels after the text. From x = 8 the swatch ends at 25, a text 40
    // wide starts at 30, and the next item begins at 86.
    x = swatch.right() + 5 + textWidth + 16;
  }
}

void CDiskMapWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  const DiskRow* current = Highlighted();
  const QColor highlight = palette().color(QPalette::Highlight);
  for (const Bar& bar : bars_) {
    // The disk's name and size beside its bar; a selected disk stands on the highlight.
    const bool diskSelected = current == bar.disk;
    if (diskSelected) {
      QColor wash = highlight;
      wash.setAlpha(45);
      QPainterPath path;
      path.addRoundedRect(QRectF(bar.label.adjusted(-4, 0, 0, 0)), 4, 4);
      painter.fillPath(path, wash);
    }
    QFont name = font();
    name.setBold(true);
    const QFontMetrics metrics(name);
    const QRect labelText = bar.label.adjusted(2, 0, -4, 0);
    // The name and size are centred in the first 38 pixels of the label, so they stay at the top
    // of a tall bar. With a font height of 15 the offset is (38 - 30) / 2 = 4; a font too large
    // for that starts at the top edge.
    const int top = bar.label.top() + std::max(0, (std::min(bar.label.height(), kSingleLane) - 2 * metrics.height()) / 2);
    painter.setFont(name);
    painter.setPen(bar.disk->colour.isValid() ? bar.disk->colour : palette().color(QPalette::Text));
    // Cutting in the middle keeps both ends of a long path readable.
    painter.drawText(QRect(labelText.left(), top, labelText.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(bar.disk->texts[0], Qt::ElideMiddle, labelText.width()));
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(QRect(labelText.left(), top + metrics.height(), labelText.width(), metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, bar.disk->texts[4]);

    const QRect table(bar.bar.left(), bar.bar.top(), bar.bar.width(), TableHeight(bar.map));
    painter.fillRect(table, QColor(248, 248, 248));
    for (const Segment& s : segments_)
      if (&bars_[s.bar] == &bar) PaintSegment(painter, bar, s, false);
    // Past the disk's end: hatched, behind a mark where the disk ends.
    if (bar.diskEndX < bar.bar.right()) {
      // Painted after the segments, so the hatching also covers the part of a volume that runs
      // past the end. QRect's right edge is its last pixel, hence the + 1: from 700 to 791 is 92
      // pixels.
      const QRect beyond(bar.diskEndX, bar.bar.top(), bar.bar.right() - bar.diskEndX + 1, bar.bar.height());
      painter.fillRect(beyond, QBrush(QColor(kOverlapColour.red(), kOverlapColour.green(), kOverlapColour.blue(), 150),
                                      Qt::FDiagPattern));
      painter.fillRect(QRect(bar.diskEndX - 1, bar.bar.top() - 2, 2, bar.bar.height() + 4), kOverlapColour);
    }
    painter.setPen(QColor(170, 170, 170));
    painter.drawRect(table.adjusted(0, 0, -1, -1));
    if (diskSelected) {
      painter.setPen(QPen(highlight, 2));
      // The frame surrounds the whole bar, found lanes included, while the grey one above
      // surrounds the table part alone.
      painter.drawRect(bar.bar.adjusted(-1, -1, 0, 0));
    }
  }
  // The selected volume's outline, over its neighbours.
  for (const Segment& s : segments_)
    if (current != nullptr && bars_[s.bar].rows[s.entry] == current) PaintSegment(painter, bars_[s.bar], s, true);
  PaintLegend(painter, legend_);
}

}  // namespace vellumar::app
