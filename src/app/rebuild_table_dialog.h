// The rebuild list ("重建分区表"): the NTFS and FAT volumes of a disk that a new primary table
// may hold, each with a check box; "保存" writes the ticked ones, "分区表备份" makes a backup
// first, as the warning asks.
#pragma once

#include <QDialog>
#include <cstddef>
#include <vector>

#include "tools/partition_table_rebuild.h"

class QPushButton;
class QTreeWidget;

namespace vellumar::app {

class CRebuildParTable : public QDialog {
  Q_OBJECT

 public:
  CRebuildParTable(QWidget* parent, const std::vector<RebuildRow>& rows);

  QTreeWidget* List() const { return list_; }
  QPushButton* SaveButton() const { return save_; }
  QPushButton* BackupButton() const { return backup_; }
  // The partitions of the ticked rows, in list order.
  std::vector<std::size_t> Ticked() const;

 signals:
  void saveRequested();
  void backupRequested();

 private:
  std::vector<RebuildRow> rows_;
  QTreeWidget* list_;
  QPushButton* save_;
  QPushButton* backup_;
};

}  // namespace vellumar::app
