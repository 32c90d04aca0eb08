// The folder tree of a volume window: the volume item at the top, below it the volume's
// root folder "." and every folder of the engine's tree, with the columns "磁盘分区" and the
// hidden "File Id" and "Create Time". Check boxes show and set the nodes' check states.
#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

#include "browse/subtree_totals.h"
#include "fs/fs_node.h"

namespace vellumar::app {

class CFolderTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit CFolderTreeModel(QObject* parent = nullptr);
  ~CFolderTreeModel() override;

  // Only the volume item, named name.
  void Reset(const QString& volumeName);
  // The volume item with the folders of root below it: root itself as "." (showRoot), else
  // its folders at the top. The volume item's check box is root's. The totals of the tree
  // fill (files with their bytes, folders; a hidden root counts nowhere) are returned.
  SizeTotals Fill(FsNode& root, bool showRoot = true);

  QModelIndex VolumeIndex() const;
  QModelIndex IndexOf(const FsNode* node, int column = 0) const;
  // The node of a folder item; nullptr for the volume item.
  FsNode* NodeAt(const QModelIndex& index) const;
  bool IsVolumeItem(const QModelIndex& index) const;
  // Check states changed elsewhere: every item is drawn again.
  void ChecksChanged();

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 signals:
  // The operator set a check box.
  void checkEdited(FsNode* node);

 private:
  struct Item;
  Item* ItemAt(const QModelIndex& index) const;
  void ChecksChangedBelow(Item& item);

  std::unique_ptr<Item> volume_;  // the one top-level item
  FsNode* root_ = nullptr;        // the filled tree's root, whose check box the volume item shows
  QString volumeName_;
  QHash<const FsNode*, Item*> items_;
};

}  // namespace vellumar::app
