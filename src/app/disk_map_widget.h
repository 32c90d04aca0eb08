// The disk map above the disk list: one bar per disk, drawn to scale with its partitions and
// volumes coloured by file system, its free gaps, and below the bar the volumes a search found;
// entries that overlap take lanes of their own, and what reaches past the disk's end is drawn
// beyond a mark at that end. A click selects the segment's row in the disk list, a selected
// row is outlined on the map, a tooltip tells what a segment holds. The bars follow the disk
// list's model: every refill of it lays them out again.
#pragma once

#include <QRect>
#include <QWidget>
#include <vector>

#include "app/disk_list_model.h"
#include "core/disk_map.h"

class QItemSelectionModel;

namespace vellumar::app {

class CDiskMapWidget : public QWidget {
  Q_OBJECT

 public:
  CDiskMapWidget(const DiskList& disks, CDiskListModel* model, QItemSelectionModel* selection,
                 QWidget* parent = nullptr);

  int BarCount() const { return static_cast<int>(bars_.size()); }
  // The row drawn at a point: a segment's volume, or the disk of its label or of a free gap.
  const DiskRow* RowAt(const QPoint& at) const;
  // Where a row is drawn (a volume: its segment; a disk: its bar); empty when it is not.
  QRect RowRect(const DiskRow* row) const;
  // The row the map outlines: the disk list's current row.
  const DiskRow* Highlighted() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void rowDoubleClicked(const DiskRow* row);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Bar {
    const DiskRow* disk = nullptr;
    DiskMap map;
    std::vector<const DiskRow*> rows;  // the row of each map entry, nullptr for free gaps
    QRect label;                       // the disk's name and size
    QRect bar;                         // the whole bar, every lane
    int diskEndX = 0;                  // where the disk ends (the bar's right unless entries reach past it)
  };
  struct Segment {
    QRect rect;
    std::size_t bar = 0;
    std::size_t entry = 0;
  };

  void Rebuild();
  void Place();
  int BarHeight(const DiskMap& map) const;
  const Segment* SegmentAt(const QPoint& at) const;
  QString ToolTip(const Bar& bar, std::size_t entry) const;
  void PaintSegment(QPainter& painter, const Bar& bar, const Segment& segment, bool highlighted) const;
  void PaintLegend(QPainter& painter, const QRect& area) const;

  const DiskList& disks_;
  CDiskListModel* model_;
  QItemSelectionModel* selection_;
  std::vector<Bar> bars_;
  std::vector<Segment> segments_;
  QRect legend_;
};

}  // namespace vellumar::app
