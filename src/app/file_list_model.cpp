/*
 * Turns the entries of one folder, or a given set of top-level folders, into table rows. List and
 * ListTopFolders fill listed_ and Order derives rows_ from it, so listed_ keeps the directory
 * order while rows_ is what row numbers refer to. data makes the texts from the node on request. A
 * check click goes through setData into the node itself, and checkEdited then tells others. The
 * model owns no nodes: they must outlive the listing.
 */
#include "app/file_list_model.h"

#include <QBrush>
#include <QColor>
#include <QHash>

#include "app/file_list_order.h"
#include "app/icons.h"
#include "app/texts.h"
#include "browse/check_rules.h"
#include "browse/node_text.h"

namespace vellumar::app {
namespace {

QString TimeText(int64_t seconds) { return QString::fromStdString(FormatNodeTime(seconds)); }

}  // namespace

QString StatusText(const FsNode& node) {
  switch (node.NodeType()) {
    case node_type::kDeletedFolder: return T("已删除文件夹");
    case node_type::kDeletedFile: return T("已删除文件");
    case node_type::kFolder: return T("正常文件夹");
    case node_type::kFile: return T("正常文件");
    default: return {};
  }
}

CFileListModel::CFileListModel(QObject* parent) : QAbstractTableModel(parent) {}

// The rows are pointers to the elements of folder->children, so the folder has to be listed again
// after that container moves or drops elements. Entries that are neither file nor folder are
// skipped, which is why rowCount can be lower than TotalChildren.
void CFileListModel::List(FsNode* folder) {
  beginResetModel();
  folder_ = folder;
  topFolders_ = false;
  listed_.clear();
  if (folder_) {
    listed_.reserve(folder_->children.size());
    for (FsNode& child : folder_->children) {
      if (child.IsFile() || child.IsFolder()) listed_.push_back(&child);
    }
  }
  Order();
  endResetModel();
}

void CFileListModel::ListTopFolders(std::vector<FsNode*> folders) {
  beginResetModel();
  folder_ = nullptr;
  topFolders_ = true;
  listed_ = std::move(folders);
  Order();
  endResetModel();
}

// Starts from listed_ each time, not from the rows last shown: column -1 thus gives the directory
// order back, and rows of equal value fall in directory order whatever column was sorted before.
void CFileListModel::Order() {
  rows_ = listed_;
  if (sortColumn_ >= 0) SortRows(rows_, sortColumn_, sortOrder_, topFolders_);
}

// Sorts without a model reset, so persistent indexes (selection, current row) survive. Each one's
// node is noted before Order, its new row looked up after, and the index moved there with its
// column kept: if a selected node goes from row 4 to row 0, its index does too. A column outside 0
// to 7 becomes -1.
void CFileListModel::sort(int column, Qt::SortOrder order) {
  sortColumn_ = column >= 0 && column < kColumns ? column : -1;
  sortOrder_ = order;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<const FsNode*> nodes;
  nodes.reserve(before.size());
  QHash<const FsNode*, int> rowOf;
  for (const QModelIndex& index : before) {
    nodes.push_back(NodeAt(index));
    if (nodes.back()) rowOf.insert(nodes.back(), -1);
  }
  Order();
  if (!rowOf.isEmpty()) {
    // One pass over the rows fills in the noted nodes, instead of an IndexOf search for each
    // persistent index.
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      auto it = rowOf.find(rows_[r]);
      if (it != rowOf.end()) *it = static_cast<int>(r);
    }
  }
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype i = 0; i < before.size(); ++i) {
    after.push_back(nodes[i] ? index(rowOf.value(nodes[i]), before[i].column()) : QModelIndex());
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

FsNode* CFileListModel::NodeAt(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this || index.row() >= static_cast<int>(rows_.size())) return nullptr;
  return rows_[index.row()];
}

QModelIndex CFileListModel::IndexOf(const FsNode* node) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i] == node) return index(static_cast<int>(i), 0);
  }
  return {};
}

void CFileListModel::ChecksChanged() {
  // With no rows the last row below would be -1.
  if (rows_.empty()) return;
  emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, 0), {Qt::CheckStateRole});
}

int CFileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CFileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant CFileListModel::data(const QModelIndex& index, int role) const {
  const FsNode* node = NodeAt(index);
  if (node == nullptr) return {};
  // Columns 3 to 5 all show the change time here, as ValueKey sorts them; roles other than the
  // text go on to the common switch below.
  if (topFolders_ && role == Qt::DisplayRole) {
    switch (index.column()) {
      case 0: return QString::fromStdString(DisplayName(*node));
      case 1: return T("正常文件夹");
      case 2: return QStringLiteral("0");
      case 3:
      case 4:
      case 5: return TimeText(node->changeTime);
      case 6: return QString::number(node->number);
      default: return {};
    }
  }
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case 0: return QString::fromStdString(DisplayName(*node));
        case 1: return StatusText(*node);
        case 2: return QString::number(node->size);
        case 3: return TimeText(node->changeTime);
        case 4: return TimeText(node->modifyTime);
        case 5: return TimeText(node->accessTime);
        case 6: return QString::number(node->number);
        case 7: return node->parent ? QString::number(node->parent->number) : QString();
      }
      return {};
    case Qt::DecorationRole:
      if (index.column() != 0) return {};
      return node->IsFolder() ? FolderIcon() : FileIcon(QString::fromStdString(DisplayName(*node)));
    case Qt::ForegroundRole:
      if (node->NodeType() == node_type::kDeletedFile || node->NodeType() == node_type::kDeletedFolder)
        return QBrush(QColor(255, 0, 0));
      return {};
    case Qt::CheckStateRole:
      if (index.column() != 0) return {};
      switch (node->CheckState()) {
        case check_state::kChecked: return Qt::Checked;
        case check_state::kPartlyChecked: return Qt::PartiallyChecked;
        default: return Qt::Unchecked;
      }
    default: return {};
  }
}

bool CFileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  FsNode* node = NodeAt(index);
  if (node == nullptr || role != Qt::CheckStateRole || index.column() != 0) return false;
  // Whatever is not Unchecked checks the node, a partly checked value included. checkEdited is
  // emitted here and not in ChecksChanged, so a bare ChecksChanged refreshes the boxes without
  // reporting an edit.
  SetCheck(*node, value.toInt() == Qt::Unchecked ? check_state::kUnchecked : check_state::kChecked);
  ChecksChanged();
  emit checkEdited(node);
  return true;
}

Qt::ItemFlags CFileListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant CFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char* const kHeadings[] = {"名称",     "状态",         "大小",   "创建时间",
                                          "修改时间", "文件读取时间", "文件号", "文件父号"};
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
  return T(kHeadings[section]);
}

}  // namespace vellumar::app
