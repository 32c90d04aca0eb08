// The file list of a volume window: the children of one folder with eight columns. Every
// listed child is a row from the start, so the scroll range is the whole folder; the texts
// of a row are made only when the view shows it. Rows refer to their nodes directly. A sort
// orders the whole folder; column -1 is the directory's own order.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "fs/fs_node.h"

namespace vellumar::app {

class CFileListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumns = 8;

  explicit CFileListModel(QObject* parent = nullptr);

  // Lists folder's children in the current order; nullptr empties the list. Entries not yet
  // read get no row.
  void List(FsNode* folder);
  // The volume item's listing: one row per top-level folder, each shown as "正常文件夹" of
  // size "0".
  void ListTopFolders(std::vector<FsNode*> folders);
  FsNode* Folder() const { return folder_; }
  FsNode* NodeAt(const QModelIndex& index) const;
  QModelIndex IndexOf(const FsNode* node) const;
  // Children of the listed folder, rows or not.
  std::size_t TotalChildren() const { return folder_ ? folder_->children.size() : 0; }
  int SortColumn() const { return sortColumn_; }
  Qt::SortOrder SortOrder() const { return sortOrder_; }
  void ChecksChanged();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // Orders every row, shown or not; selections and the current row follow their nodes.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 signals:
  void checkEdited(FsNode* node);

 private:
  void Order();

  FsNode* folder_ = nullptr;
  std::vector<FsNode*> listed_;  // directory order
  std::vector<FsNode*> rows_;    // as shown
  bool topFolders_ = false;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

// The status text of a node type: "已删除文件夹", "已删除文件", "正常文件夹", "正常文件".
QString StatusText(const FsNode& node);

}  // namespace vellumar::app
