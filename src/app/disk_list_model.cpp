/*
 * Turns the disk list into a two-level tree of DiskRow objects and serves it to Qt views. Refill
 * formats the five column texts of each row in advance, so data only hands them out. A model index
 * carries the address of its DiskRow: RowAt reads it back, and the other model methods go through
 * RowAt. The rows in turn point into the disk list, so a change to that list has to be followed by
 * Refill before the rows are used again.
 */
#include "app/disk_list_model.h"

#include <algorithm>

#include "app/icons.h"
#include "app/texts.h"
#include "core/fs_text.h"
#include "core/logical_volume_view.h"
#include "core/text.h"

namespace vellumar::app {
namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

QString Size(uint64_t bytes) { return Text(SizeText(bytes)); }

// The parent has to be at its final address already, because the child keeps a pointer to it.
// Refill meets this by holding each row in a unique_ptr, which can move into rows_ without moving
// the row.
void AddChild(DiskRow& parent, std::unique_ptr<DiskRow> child) {
  child->parent = &parent;
  child->row = static_cast<int>(parent.children.size());
  parent.children.push_back(std::move(child));
}

}  // namespace

bool IsGroup(const DiskInfo& disk) { return disk.kind == disk_kind::kLvmGroup || disk.kind == disk_kind::kLdmGroup; }

QString DiskRowText(const DiskInfo& disk) {
  if (disk.kind == disk_kind::kLvmGroup && !disk.devicePath.empty()) return Text(disk.devicePath);
  return Text(DiskIdentity(disk));
}

// A size already stored in the record wins; the sum is for a dynamic-disk group that has 0. Two
// listed members of 500 and 300 bytes then give 800, and a missing member adds nothing.
uint64_t DiskSizeBytes(const DiskList& disks, const DiskInfo& disk) {
  if (disk.kind != disk_kind::kLdmGroup || disk.sizeBytes != 0) return disk.sizeBytes;
  uint64_t total = 0;
  for (const DiskInfo& d : disks) {
    if (d.kind == disk_kind::kDisk && !d.memberId.empty() && d.groupId == disk.groupId) total += d.sizeBytes;
  }
  return total;
}

QString MemberHolderText(const DiskList& disks, const DiskInfo& group, const GroupMember& member) {
  if (group.kind == disk_kind::kLvmGroup) {
    const auto holder = FindPhysicalVolumeHolder(disks, group, member.id);
    if (!holder) return {};
    return Text(holder->disk->devicePath) +
           (holder->partition ? QStringLiteral(":") + Text(holder->partition->name) : QString());
  }
  // Both ids have to match, and the first disk that matches names the holder.
  for (const DiskInfo& d : disks) {
    if (d.kind == disk_kind::kDisk && d.groupId == group.groupId && d.memberId == member.id) return Text(d.devicePath);
  }
  return {};
}

QString DiskRowPath(const DiskRow& row) {
  return row.parent ? row.parent->texts[0] + QStringLiteral(",") + row.texts[0] : row.texts[0];
}

CDiskListModel::CDiskListModel(DiskList& disks, QObject* parent) : QAbstractItemModel(parent), disks_(disks) {
  Refill();
}

// The reset calls bracket the rebuild because clearing rows_ frees the rows that existing indexes
// point to. DiskRow pointers fetched earlier are dead afterwards, and modelReset tells listeners
// to fetch new ones.
void CDiskListModel::Refill() {
  beginResetModel();
  rows_.clear();
  for (DiskInfo& disk : disks_) {
    auto row = std::make_unique<DiskRow>();
    row->disk = &disk;
    row->row = static_cast<int>(rows_.size());
    QString name = DiskRowText(disk);
    // Two groups of one name (from different machines): the later goes by its identity.
    if (std::any_of(rows_.begin(), rows_.end(), [&](const auto& other) { return other->texts[0] == name; }))
      name = Text(DiskIdentity(disk));
    row->texts = {name, {}, {}, QStringLiteral("0"), Size(DiskSizeBytes(disks_, disk))};
    if (disk.kind == disk_kind::kLvmGroup) {
      row->texts[2] = Text(DiskFileSystemText(disk));
      row->colour = kGroupColour;
      for (LvmLogicalVolume& lv : disk.logicalVolumes) {
        auto child = std::make_unique<DiskRow>();
        child->disk = &disk;
        child->logicalVolume = &lv;
        // The start comes from the first segment, in extents turned into bytes. Extent 10 with
        // 8192 sectors an extent and 512-byte sectors gives 10 * 8192 * 512 = 41943040. A volume
        // without segments shows 0.
        const uint64_t start =
            lv.segments.empty() ? 0 : lv.segments.front().pvStartExtent * disk.extentSize * uint64_t{SECTOR_SIZE};
        child->texts = {Text(lv.name), Text(lv.label), Text(lv.fsMarker), Size(start),
                        Size(lv.sizeSectors * SECTOR_SIZE)};
        child->colour = kGroupColour;
        AddChild(*row, std::move(child));
      }
    } else {
      for (PartitionInfo& p : disk.partitions) {
        auto child = std::make_unique<DiskRow>();
        child->disk = &disk;
        child->partition = &p;
        // The drive letter is preferred, but a sibling may already show it; then the partition's
        // own name is used, as DiskRowPath identifies a volume by this text.
        QString name = Text(p.driveLetter.empty() ? p.name : p.driveLetter);
        const bool taken = std::any_of(row->children.begin(), row->children.end(),
                                       [&](const auto& sibling) { return sibling->texts[0] == name; });
        if (taken) name = Text(p.name);
        child->texts = {name, Text(p.label), Text(FileSystemText(p)), Size(p.startSector * SECTOR_SIZE),
                        Size(p.sectorCount * SECTOR_SIZE)};
        AddChild(*row, std::move(child));
      }
    }
    rows_.push_back(std::move(row));
  }
  endResetModel();
}

// An index of another model is refused because its internal pointer need not be a DiskRow. The
// nullptr for an invalid index is what index and rowCount take as the root of the tree.
const DiskRow* CDiskListModel::RowAt(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return nullptr;
  return static_cast<const DiskRow*>(index.internalPointer());
}

const DiskRow* CDiskListModel::FindByPath(const QString& path) const {
  // Names may hold commas themselves: every row's whole path is compared.
  for (const auto& disk : rows_) {
    if (DiskRowPath(*disk) == path) return disk.get();
    for (const auto& volume : disk->children)
      if (DiskRowPath(*volume) == path) return volume.get();
  }
  return nullptr;
}

// Records are compared by address, so a copy of a DiskInfo or PartitionInfo is not found.
const DiskRow* CDiskListModel::FindRecord(const DiskInfo* disk, const PartitionInfo* partition) const {
  for (const auto& row : rows_) {
    if (row->disk != disk) continue;
    if (partition == nullptr) return row.get();
    for (const auto& volume : row->children)
      if (volume->partition == partition) return volume.get();
  }
  return nullptr;
}

QModelIndex CDiskListModel::IndexOf(const DiskRow* row, int column) const {
  if (row == nullptr) return {};
  return createIndex(row->row, column, const_cast<DiskRow*>(row));
}

QModelIndex CDiskListModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= 5) return {};
  const DiskRow* p = RowAt(parent);
  const auto& list = p ? p->children : rows_;
  if (row >= static_cast<int>(list.size())) return {};
  return createIndex(row, column, list[row].get());
}

// The parent index is in column 0, in step with rowCount, which gives children to column 0 alone.
QModelIndex CDiskListModel::parent(const QModelIndex& child) const {
  const DiskRow* row = RowAt(child);
  if (row == nullptr || row->parent == nullptr) return {};
  return IndexOf(row->parent);
}

int CDiskListModel::rowCount(const QModelIndex& parent) const {
  // The invalid root index has column -1, so it passes this test and gets the number of disks.
  if (parent.column() > 0) return 0;
  const DiskRow* p = RowAt(parent);
  return static_cast<int>(p ? p->children.size() : rows_.size());
}

int CDiskListModel::columnCount(const QModelIndex&) const { return 5; }

QVariant CDiskListModel::data(const QModelIndex& index, int role) const {
  const DiskRow* row = RowAt(index);
  if (row == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole: return row->texts[index.column()];
    case Qt::DecorationRole: return index.column() == 0 ? QVariant(DiskIcon()) : QVariant();
    // An empty QVariant leaves the colour to the view.
    case Qt::ForegroundRole: return row->colour.isValid() ? QVariant(row->colour) : QVariant();
    default: return {};
  }
}

QVariant CDiskListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char* const kHeadings[] = {"磁盘", "标签", "文件类型", "起始地址", "大小"};
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 5) return {};
  return T(kHeadings[section]);
}

}  // namespace vellumar::app
