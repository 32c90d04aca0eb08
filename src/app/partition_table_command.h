// The partition-table tools of the selected disk (command 32858, Ctrl+Alt+O, and the disk
// row's context menu): the chooser, then the backup into a file, the restore of such a file
// onto the disk it was made from, or the rebuild of the primary table from the disk's NTFS
// and FAT volumes. What a restore or a rebuild will write is shown and must be confirmed;
// nothing is written to a disk with a mounted file system.
#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <vector>

#include "app/app_context.h"

class QWidget;

namespace vellumar::app {

struct DiskRow;

class CPartitionTableCommand : public QObject {
  Q_OBJECT

 public:
  CPartitionTableCommand(AppContext& context, QWidget* owner);

  // The chooser on the disk list's selection (nullptr: none), then the tool chosen.
  void Command(const DiskRow* selected);
  // Each tool with its own dialog (the file to write or read, the rebuild list).
  void BackupCommand(const DiskRow* selected);
  void RestoreCommand(const DiskRow* selected);
  void RebuildCommand(const DiskRow* selected);

  // The steps after those dialogs; false, the message shown, when nothing was done.
  bool Backup(const DiskRow* selected, const QString& path);
  bool Restore(const DiskRow* selected, const QString& path);
  bool WriteRebuild(const DiskInfo& disk, const std::vector<std::size_t>& ticked);

 signals:
  // Sectors of disk were written: its listing is stale.
  void diskWritten(const QString& devicePath);

 private:
  // False with "不能更改当前系统所在的硬盘分区信息！" or the refusal shown.
  bool MayRewrite(const DiskInfo& disk) const;

  AppContext& context_;
  QWidget* owner_;
};

}  // namespace vellumar::app
