// The hits of a volume search: one row per node found, with its name, the folder it lies in
// (its path), its state and its size; rows are added as the search goes on.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <vector>

#include "fs/fs_node.h"

namespace vellumar::app {

class CSearchHitsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumns = 4;

  explicit CSearchHitsModel(QObject* parent = nullptr);

  void Clear();
  void Append(const std::vector<const FsNode*>& hits);
  const FsNode* NodeAt(const QModelIndex& index) const;
  // The hit's path: its folder's path and its name.
  QString PathOf(const FsNode& node) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  const QString& FolderPath(const FsNode* folder) const;

  std::vector<const FsNode*> hits_;
  mutable QHash<const FsNode*, QString> folderPaths_;  // made when first shown
};

}  // namespace vellumar::app
