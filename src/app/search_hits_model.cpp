/*
 * Holds the rows of a search as plain pointers to nodes that belong to someone else's tree, so
 * Clear must run before that tree changes or goes. Append adds rows at the end while the search
 * runs, and the texts are made only when a view asks for them. Folder paths are kept once made,
 * because many hits can lie in one folder.
 */
#include "app/search_hits_model.h"

#include <QBrush>
#include <QColor>

#include "app/file_list_model.h"
#include "app/icons.h"
#include "app/texts.h"
#include "browse/node_path.h"
#include "browse/node_text.h"

namespace vellumar::app {

CSearchHitsModel::CSearchHitsModel(QObject* parent) : QAbstractTableModel(parent) {}

// The paths are dropped with the hits, since they are keyed by node address and a later tree may
// use the same address for another folder.
void CSearchHitsModel::Clear() {
  beginResetModel();
  hits_.clear();
  folderPaths_.clear();
  endResetModel();
}

void CSearchHitsModel::Append(const std::vector<const FsNode*>& hits) {
  // An empty batch would announce a row range that ends before it starts; three hits after ten
  // rows announce rows 10 to 12.
  if (hits.empty()) return;
  const int first = static_cast<int>(hits_.size());
  beginInsertRows({}, first, first + static_cast<int>(hits.size()) - 1);
  hits_.insert(hits_.end(), hits.begin(), hits.end());
  endInsertRows();
}

const FsNode* CSearchHitsModel::NodeAt(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this || index.row() >= static_cast<int>(hits_.size())) return nullptr;
  return hits_[index.row()];
}

// The reference points into the hash, so use it before another path is inserted.
const QString& CSearchHitsModel::FolderPath(const FsNode* folder) const {
  auto it = folderPaths_.find(folder);
  if (it == folderPaths_.end()) it = folderPaths_.insert(folder, QString::fromStdString(NodePathOf(*folder)));
  return *it;
}

QString CSearchHitsModel::PathOf(const FsNode& node) const {
  const QString name = QString::fromStdString(DisplayName(node));
  if (node.parent == nullptr) return name;
  const QString& folder = FolderPath(node.parent);
  // A folder path that already ends in a slash gets no second one: "/" and "a" give "/a", "/docs"
  // and "a" give "/docs/a".
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

int CSearchHitsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(hits_.size());
}

int CSearchHitsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant CSearchHitsModel::data(const QModelIndex& index, int role) const {
  const FsNode* node = NodeAt(index);
  if (node == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case 0: return QString::fromStdString(DisplayName(*node));
        case 1: return PathOf(*node);
        case 2: return StatusText(*node);
        case 3: return node->IsFile() ? QString::number(node->size) : QString();
      }
      return {};
    case Qt::DecorationRole:
      if (index.column() != 0) return {};
      return node->IsFolder() ? FolderIcon() : FileIcon(QString::fromStdString(DisplayName(*node)));
    case Qt::ForegroundRole:
      return node->IsDeleted() ? QBrush(QColor(255, 0, 0)) : QVariant();
    case Qt::TextAlignmentRole:
      return index.column() == 3 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
      return {};
  }
}

QVariant CSearchHitsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char* const kHeadings[] = {"名称", "路径", "状态", "大小"};
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
  return T(kHeadings[section]);
}

}  // namespace vellumar::app
