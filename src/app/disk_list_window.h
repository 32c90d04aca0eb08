// The disk-list window (tab 0): the disk map on top; below it disks, images and groups with
// their volumes on the left, the properties of the clicked item as name/value rows on the right.
#pragma once

#include <QWidget>

#include "app/app_context.h"
#include "app/disk_list_model.h"
#include "app/disk_map_widget.h"
#include "app/tree_list_view.h"

class QSplitter;
class QStandardItemModel;

namespace vellumar::app {

// The name/value rows of a disk, a partition or a logical volume.
std::vector<std::pair<QString, QString>> PropertyRows(const DiskList& disks, const DiskRow& row);

class CDiskListWindow : public QWidget {
  Q_OBJECT

 public:
  explicit CDiskListWindow(AppContext& context, QWidget* parent = nullptr);

  void Refill();
  // Selects the row of a disk or of one of its partitions, when listed.
  void Select(const DiskInfo* disk, const PartitionInfo* partition = nullptr);
  CDiskListModel* Model() const { return model_; }
  QTreeView* Tree() const { return tree_; }
  QStandardItemModel* Properties() const { return properties_; }
  CDiskMapWidget* Map() const { return map_; }
  // The selected row, or nullptr.
  const DiskRow* Selected() const;
  // Shows the properties of a row (the click).
  void ShowProperties(const QModelIndex& index);

 signals:
  // A double-click on a volume row.
  void volumeDoubleClicked(const DiskRow* row);
  // "关闭镜像文件" on an image's row.
  void closeImageRequested(DiskInfo* disk);
  // "创建镜像文件" on a disk row, "创建分区镜像文件" on a volume row.
  void imageRequested(const DiskRow* row);
  // "提取空闲空间" on a volume row.
  void freeSpaceRequested(const DiskRow* row);
  // "分区表操作" on a disk row.
  void partitionTableRequested(const DiskRow* row);
  // "扫描丢失分区" and "创建区域" on a disk row, "分区扫描" on a volume row.
  void searchRequested(const DiskRow* row);
  void regionRequested(const DiskRow* row);
  void partitionScanRequested(const DiskRow* row);

 private:
  void ShowMenu(const QPoint& at);
  // Gives the map the height its bars take, up to a few bars; more scroll.
  void FitMapHeight();

  AppContext& context_;
  CDiskListModel* model_;
  CTreeListView* tree_;
  QStandardItemModel* properties_;
  CTreeListView* propertyView_;
  CDiskMapWidget* map_;
  QSplitter* mapSplitter_;
};

}  // namespace vellumar::app
