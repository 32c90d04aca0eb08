// The disk-list tree: one row per disk, image or volume group, and below it one row per
// partition or logical volume, with the columns "磁盘", "标签", "文件类型", "起始地址", "大小".
#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "core/disk_list.h"

namespace vellumar::app {

struct DiskRow {
  DiskInfo* disk = nullptr;
  PartitionInfo* partition = nullptr;         // a partition row,
  LvmLogicalVolume* logicalVolume = nullptr;  // or a logical-volume row; both none: the disk row
  DiskRow* parent = nullptr;
  int row = 0;
  std::array<QString, 5> texts;
  QColor colour;  // invalid: the view's default
  std::vector<std::unique_ptr<DiskRow>> children;

  bool IsVolume() const { return partition != nullptr || logicalVolume != nullptr; }
};

inline const QColor kGroupColour(0, 128, 0);

bool IsGroup(const DiskInfo& disk);
// The text of a disk's row: a volume group goes by its name (an LVM2 group's devicePath, a
// dynamic-disk group's identity), anything else by its identity.
QString DiskRowText(const DiskInfo& disk);
// A disk's size; a dynamic-disk group's is that of its member disks in the list.
uint64_t DiskSizeBytes(const DiskList& disks, const DiskInfo& disk);
// Where a member of a group lies ("/dev/sdb", "/img/a.img:p2"); empty while it is missing.
QString MemberHolderText(const DiskList& disks, const DiskInfo& group, const GroupMember& member);

// The text that names a row outside the tree (the imaging dialog's fields): a disk's text, or
// its disk's text, "," and the volume's text.
QString DiskRowPath(const DiskRow& row);

class CDiskListModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit CDiskListModel(DiskList& disks, QObject* parent = nullptr);

  // Builds the rows again from the disk list.
  void Refill();
  const DiskRow* RowAt(const QModelIndex& index) const;
  QModelIndex IndexOf(const DiskRow* row, int column = 0) const;
  int DiskCount() const { return static_cast<int>(rows_.size()); }
  // The row DiskRowPath names, or nullptr.
  const DiskRow* FindByPath(const QString& path) const;
  // The row of a disk, or of a partition of it (partition not nullptr); nullptr when not listed.
  const DiskRow* FindRecord(const DiskInfo* disk, const PartitionInfo* partition = nullptr) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  DiskList& disks_;
  std::vector<std::unique_ptr<DiskRow>> rows_;
};

}  // namespace vellumar::app
