// User-defined regions of the disk list: "创建区域" (32867, Ctrl+Alt+C, and the disk row's
// context menu) makes a volume by hand from a start and a size on the selected disk; a volume
// row whose file system nobody recognised gets its file system (and a corrected range) from
// the file-system choice when it is double-clicked.
#pragma once

#include <QObject>
#include <QString>

#include "app/app_context.h"

class QWidget;

namespace vellumar::app {

struct DiskRow;

class CRegionCommand : public QObject {
  Q_OBJECT

 public:
  CRegionCommand(AppContext& context, QWidget* owner);

  // The disk test, the region dialog, the region appended to the disk (its file system as
  // its first sectors say). The new record, or nullptr.
  PartitionInfo* Command(const DiskRow* selected);
  // The region [start, end) on disk; nullptr (no message) when the disk cannot be read.
  PartitionInfo* Add(DiskInfo& disk, uint64_t start, uint64_t end);
  // The file-system choice for a partition row; after OK the record has the range and the
  // file system chosen, and chosen the item's text. False when cancelled.
  bool ChooseFileSystem(const DiskRow& row, QString* chosen);
  // The record given what the choice returned.
  bool AssignFileSystem(DiskInfo& disk, PartitionInfo& partition, const QString& fsName, uint64_t start,
                        uint64_t count);

 private:
  AppContext& context_;
  QWidget* owner_;
};

}  // namespace vellumar::app
