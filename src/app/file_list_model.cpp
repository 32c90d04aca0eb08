#include "app/file_list_model.h"

#include <QBrush>
#include <QColor>

#include "app/check_rules.h"
#include "app/icons.h"
#include "app/texts.h"

namespace vellumar::app {
namespace {

QString TimeText(uint64_t raw, bool bigTime) {
  return QString::fromStdString(FormatXfsTime(XfsTimeSeconds(raw, bigTime)));
}

}  // namespace

QString StatusText(const XfsNode& node) {
  switch (node.NodeType()) {
    case node_type::kDeletedFolder: return T("已删除文件夹");
    case node_type::kDeletedFile: return T("已删除文件");
    case node_type::kFolder: return T("正常文件夹");
    case node_type::kFile: return T("正常文件");
    default: return {};
  }
}

CFileListModel::CFileListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CFileListModel::List(XfsNode* folder) {
  changing_ = true;
  beginResetModel();
  folder_ = folder;
  topFolders_ = false;
  rows_.clear();
  loaded_ = 0;
  if (folder_) {
    next_ = folder_->children.begin();
    TakeBatch();
  }
  endResetModel();
  changing_ = false;
}

std::vector<XfsNode*> CFileListModel::NextBatch() {
  // Unread entries get no row but count towards the batch.
  std::vector<XfsNode*> batch;
  for (int i = 0; i < kBatchRows && next_ != folder_->children.end(); ++i, ++next_, ++loaded_) {
    if (next_->IsFile() || next_->IsFolder()) batch.push_back(&*next_);
  }
  return batch;
}

void CFileListModel::TakeBatch() {
  const std::vector<XfsNode*> batch = NextBatch();
  rows_.insert(rows_.end(), batch.begin(), batch.end());
}

void CFileListModel::ListTopFolders(std::vector<XfsNode*> folders) {
  changing_ = true;
  beginResetModel();
  folder_ = nullptr;
  topFolders_ = true;
  loaded_ = folders.size();
  rows_ = std::move(folders);
  endResetModel();
  changing_ = false;
}

XfsNode* CFileListModel::NodeAt(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this || index.row() >= static_cast<int>(rows_.size())) return nullptr;
  return rows_[index.row()];
}

QModelIndex CFileListModel::IndexOf(const XfsNode* node) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i] == node) return index(static_cast<int>(i), 0);
  }
  return {};
}

void CFileListModel::ChecksChanged() {
  if (rows_.empty()) return;
  emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, 0), {Qt::CheckStateRole});
}

int CFileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CFileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant CFileListModel::data(const QModelIndex& index, int role) const {
  const XfsNode* node = NodeAt(index);
  if (node == nullptr) return {};
  if (topFolders_ && role == Qt::DisplayRole) {
    switch (index.column()) {
      case 0: return QString::fromStdString(node->DisplayName());
      case 1: return T("正常文件夹");
      case 2: return QStringLiteral("0");
      case 3:
      case 4:
      case 5: return TimeText(node->changeTime, node->bigTime);
      case 6: return QString::number(node->inodeNumber);
      default: return {};
    }
  }
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case 0: return QString::fromStdString(node->DisplayName());
        case 1: return StatusText(*node);
        case 2: return QString::number(node->size);
        case 3: return TimeText(node->changeTime, node->bigTime);
        case 4: return TimeText(node->modifyTime, node->bigTime);
        case 5: return TimeText(node->accessTime, node->bigTime);
        case 6: return QString::number(node->inodeNumber);
        case 7: return node->parent ? QString::number(node->parent->inodeNumber) : QString();
      }
      return {};
    case Qt::DecorationRole:
      if (index.column() != 0) return {};
      return node->IsFolder() ? FolderIcon() : FileIcon(QString::fromStdString(node->DisplayName()));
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
  XfsNode* node = NodeAt(index);
  if (node == nullptr || role != Qt::CheckStateRole || index.column() != 0) return false;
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
  static const char* const kHeadings[] = {"名称", "状态", "大小", "创建时间", "修改时间", "文件读取时间", "文件号", "文件父号"};
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
  return T(kHeadings[section]);
}

bool CFileListModel::canFetchMore(const QModelIndex& parent) const {
  // Nothing is appended while observers of a change still look at the rows.
  return !changing_ && !parent.isValid() && folder_ != nullptr && next_ != folder_->children.end();
}

void CFileListModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  const std::vector<XfsNode*> batch = NextBatch();
  if (batch.empty()) return;
  const int first = static_cast<int>(rows_.size());
  changing_ = true;
  beginInsertRows({}, first, first + static_cast<int>(batch.size()) - 1);
  rows_.insert(rows_.end(), batch.begin(), batch.end());
  endInsertRows();
  changing_ = false;
}

}  // namespace vellumar::app
