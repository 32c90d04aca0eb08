/*
 * Shows the folders below one volume as a tree with a single top row, the volume item. Reset puts
 * up that row alone under a name; Fill replaces the tree by walking the nodes from root and
 * returns the counts and byte total met on the way. Items hold each folder's place in the tree,
 * and their addresses travel inside the model indexes, so index, parent and data work from the
 * pointer. Checks are kept in the nodes, which must outlive the filled tree.
 */
#include "app/folder_tree_model.h"

#include <QBrush>
#include <QColor>

#include "app/icons.h"
#include "app/texts.h"
#include "browse/check_rules.h"
#include "browse/node_text.h"

namespace vellumar::app {

// Children are held by unique_ptr so that an item keeps its address while its siblings' vector
// grows; indexes, items_ and the parent pointers rely on it. row is the item's place in
// parent->children.
struct CFolderTreeModel::Item {
  FsNode* node = nullptr;  // none: the volume item
  Item* parent = nullptr;
  int row = 0;
  std::vector<std::unique_ptr<Item>> children;
};

namespace {

Qt::CheckState ToQt(uint8_t state) {
  switch (state) {
    case check_state::kChecked: return Qt::Checked;
    case check_state::kPartlyChecked: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
  }
}

}  // namespace

CFolderTreeModel::CFolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {}
CFolderTreeModel::~CFolderTreeModel() = default;

void CFolderTreeModel::Reset(const QString& volumeName) {
  beginResetModel();
  items_.clear();
  volumeName_ = volumeName;
  volume_ = std::make_unique<Item>();
  // data and setData read root_ for the volume item only when that item has children, which it
  // cannot have again until Fill has set root_.
  root_ = nullptr;
  endResetModel();
}

// Walks with a stack of its own, so deep folders do not use up the call stack. With showRoot the
// root gets an item and counts as a folder; without it, its children stand right below the volume
// item and it is not counted. For a root folder holding one empty folder and one 10-byte file, the
// totals are 2 folders, 1 file and 10 bytes when the root is shown, and 1 folder with the same
// file and bytes when not.
SizeTotals CFolderTreeModel::Fill(FsNode& root, bool showRoot) {
  beginResetModel();
  items_.clear();
  volume_ = std::make_unique<Item>();
  root_ = &root;
  SizeTotals totals;
  // Only folders get items; a folder's children are visited only when it got one.
  struct Pending {
    FsNode* node;
    Item* parent;
  };
  std::vector<Pending> pending;
  if (showRoot)
    pending.push_back({&root, volume_.get()});
  else {
    for (auto it = root.children.rbegin(); it != root.children.rend(); ++it) pending.push_back({&*it, volume_.get()});
  }
  while (!pending.empty()) {
    const Pending p = pending.back();
    pending.pop_back();
    if (p.node->IsFile()) {
      ++totals.files;
      totals.bytes += p.node->size;
      continue;
    }
    if (!p.node->IsFolder()) continue;
    ++totals.folders;
    auto item = std::make_unique<Item>();
    item->node = p.node;
    item->parent = p.parent;
    // Read before the push_back, so the size is the index the item is about to get.
    item->row = static_cast<int>(p.parent->children.size());
    Item* raw = item.get();
    p.parent->children.push_back(std::move(item));
    items_.insert(p.node, raw);
    // Pushed in reverse, so that siblings are met (and get rows) in list order.
    for (auto it = p.node->children.rbegin(); it != p.node->children.rend(); ++it) pending.push_back({&*it, raw});
  }
  endResetModel();
  return totals;
}

QModelIndex CFolderTreeModel::VolumeIndex() const { return createIndex(0, 0, volume_.get()); }

QModelIndex CFolderTreeModel::IndexOf(const FsNode* node, int column) const {
  Item* item = items_.value(node, nullptr);
  if (item == nullptr) return {};
  return createIndex(item->row, column, item);
}

CFolderTreeModel::Item* CFolderTreeModel::ItemAt(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return nullptr;
  return static_cast<Item*>(index.internalPointer());
}

FsNode* CFolderTreeModel::NodeAt(const QModelIndex& index) const {
  Item* item = ItemAt(index);
  return item ? item->node : nullptr;
}

// NodeAt gives nullptr for the volume item and for an invalid index alike; this tells them apart.
bool CFolderTreeModel::IsVolumeItem(const QModelIndex& index) const {
  Item* item = ItemAt(index);
  return item != nullptr && item == volume_.get();
}

void CFolderTreeModel::ChecksChanged() {
  if (!volume_) return;
  const QModelIndex volume = VolumeIndex();
  emit dataChanged(volume, volume, {Qt::CheckStateRole});
  ChecksChangedBelow(*volume_);
}

// dataChanged covers a range under one parent, so each group of siblings gets its own signal. The
// item passed in is left out; ChecksChanged reports the volume item first.
void CFolderTreeModel::ChecksChangedBelow(Item& item) {
  std::vector<Item*> pending{&item};
  while (!pending.empty()) {
    Item* i = pending.back();
    pending.pop_back();
    if (i->children.empty()) continue;
    emit dataChanged(createIndex(0, 0, i->children.front().get()),
                     createIndex(static_cast<int>(i->children.size()) - 1, 0, i->children.back().get()),
                     {Qt::CheckStateRole});
    for (auto& child : i->children) pending.push_back(child.get());
  }
}

QModelIndex CFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= 3 || !volume_) return {};
  // The volume item is the only top row. Below it, children hang from column 0 alone, which
  // parent() matches by returning column 0 indexes.
  if (!parent.isValid()) return row == 0 ? createIndex(0, column, volume_.get()) : QModelIndex();
  Item* p = ItemAt(parent);
  if (p == nullptr || parent.column() != 0 || row >= static_cast<int>(p->children.size())) return {};
  return createIndex(row, column, p->children[row].get());
}

QModelIndex CFolderTreeModel::parent(const QModelIndex& child) const {
  Item* item = ItemAt(child);
  if (item == nullptr || item->parent == nullptr) return {};
  return createIndex(item->parent->row, 0, item->parent);
}

int CFolderTreeModel::rowCount(const QModelIndex& parent) const {
  if (!volume_) return 0;
  if (!parent.isValid()) return 1;
  if (parent.column() > 0) return 0;
  Item* item = ItemAt(parent);
  return item ? static_cast<int>(item->children.size()) : 0;
}

int CFolderTreeModel::columnCount(const QModelIndex&) const { return 3; }

QVariant CFolderTreeModel::data(const QModelIndex& index, int role) const {
  Item* item = ItemAt(index);
  if (item == nullptr) return {};
  const FsNode* node = item->node;
  if (node == nullptr) {  // the volume item
    if (role == Qt::DisplayRole && index.column() == 0) return volumeName_;
    if (role == Qt::DecorationRole && index.column() == 0) return DiskIcon();
    if (role == Qt::CheckStateRole && index.column() == 0) {
      // The volume item has no check of its own: it shows the state of root_, even when the root
      // has no row. Without folders below it, it stays unchecked.
      return item->children.empty() ? Qt::Unchecked : ToQt(root_->CheckState());
    }
    return {};
  }
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case 0: return QString::fromStdString(DisplayName(*node));
        case 1: return QString::number(node->number);
        case 2: return QString::fromStdString(FormatNodeTime(node->changeTime));
      }
      return {};
    case Qt::DecorationRole: return index.column() == 0 ? QVariant(FolderIcon()) : QVariant();
    case Qt::ForegroundRole:
      return node->NodeType() == node_type::kDeletedFolder ? QVariant(QBrush(QColor(255, 0, 0))) : QVariant();
    case Qt::CheckStateRole: return index.column() == 0 ? QVariant(ToQt(node->CheckState())) : QVariant();
    default: return {};
  }
}

bool CFolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  Item* item = ItemAt(index);
  if (item == nullptr || role != Qt::CheckStateRole || index.column() != 0) return false;
  if (item->node == nullptr && item->children.empty()) return false;
  // A click on the volume item acts on root_, so checkEdited carries the root there and not a null
  // node.
  FsNode* node = item->node ? item->node : root_;
  // A click on a partly checked box checks it; the control knows no third click state.
  const uint8_t state = value.toInt() == Qt::Unchecked ? check_state::kUnchecked : check_state::kChecked;
  SetCheck(*node, state);
  ChecksChanged();
  emit checkEdited(node);
  return true;
}

Qt::ItemFlags CFolderTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant CFolderTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char* const kHeadings[] = {"磁盘分区", "File Id", "Create Time"};
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 3) return {};
  return T(kHeadings[section]);
}

}  // namespace vellumar::app
