// The file list of a volume window: the children of one folder with eight columns, appended
// 100 at a time as the view scrolls (fetchMore). Rows refer to their nodes directly.
#pragma once

#include <QAbstractTableModel>
#include <list>
#include <vector>

#include "xfs/xfs_node.h"

namespace vellumar::app {

class CFileListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kBatchRows = 100;
  static constexpr int kColumns = 8;

  explicit CFileListModel(QObject* parent = nullptr);

  // Lists the first batch of folder's children; nullptr empties the list.
  void List(XfsNode* folder);
  // The volume item's listing: one row per top-level folder, each shown as "正常文件夹" of
  // size "0".
  void ListTopFolders(std::vector<XfsNode*> folders);
  XfsNode* Folder() const { return folder_; }
  XfsNode* NodeAt(const QModelIndex& index) const;
  QModelIndex IndexOf(const XfsNode* node) const;
  // Children looked at so far (each batch takes 100, rows or not) and in all.
  std::size_t LoadedChildren() const { return loaded_; }
  std::size_t TotalChildren() const { return folder_ ? folder_->children.size() : 0; }
  void ChecksChanged();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 signals:
  void checkEdited(XfsNode* node);

 private:
  std::vector<XfsNode*> NextBatch();
  void TakeBatch();

  XfsNode* folder_ = nullptr;
  std::list<XfsNode>::iterator next_;
  std::size_t loaded_ = 0;
  std::vector<XfsNode*> rows_;
  bool topFolders_ = false;
  bool changing_ = false;  // a reset or an append is being announced
};

// The status text of a node type: "已删除文件夹", "已删除文件", "正常文件夹", "正常文件".
QString StatusText(const XfsNode& node);

}  // namespace vellumar::app
