// The lost-partition search of the disk list: the geometry search of a disk (32876, Ctrl+Alt+P,
// and the disk row's "扫描丢失分区") under its result dialog, the sector scan of a whole disk
// (32805, Ctrl+Alt+S) or of one partition's range ("分区扫描") under a progress dialog. The
// search runs on a worker over a copy of the disk's record; when it ends, the volumes it found
// join the disk's partitions on the user-interface thread and the disk list is rebuilt. One
// search runs at a time.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "app/app_context.h"
#include "tools/partition_search.h"

class QWidget;

namespace vellumar::app {

class CPartiTionSearchInfo;
class CProgressDlg;
struct DiskRow;

class CPartitionSearchCommand : public QObject {
  Q_OBJECT

 public:
  CPartitionSearchCommand(AppContext& context, QWidget* owner);
  ~CPartitionSearchCommand() override;

  // The commands on the disk list's selection (nullptr: none), with their tests and dialogs.
  void GeometryCommand(const DiskRow* selected);
  void DiskScanCommand(const DiskRow* selected);
  void PartitionScanCommand(const DiskRow* selected);

  // The searches after those dialogs; false when one runs already ("等待当前操作完成！").
  bool StartGeometry(DiskInfo& disk, SearchUnit unit, uint32_t heads);
  bool StartScan(DiskInfo& disk, uint64_t first, uint64_t count, const QString& caption);

  bool Running() const { return running_; }
  // True, with "等待当前操作完成！" shown, while a search runs.
  bool Refused() const;
  // Sets the stop flag and waits, handling events, until the search has ended.
  void StopAndWait();
  CPartiTionSearchInfo* ResultDialog() const { return results_; }
  CProgressDlg* ProgressDialog() const { return progress_; }

 signals:
  // The search of disk ended; found volumes were added to its partitions.
  void searchEnded(vellumar::DiskInfo* disk, int found);

 private:
  using SearchCall = std::function<SearchResult(DiskInfo& copy, DevicePool& pool)>;
  void Run(DiskInfo& disk, SearchCall search);
  void Ended(DiskInfo* disk, const std::shared_ptr<DiskInfo>& searched, const SearchResult& result);

  AppContext& context_;
  QWidget* owner_;
  CPartiTionSearchInfo* results_;
  CProgressDlg* progress_;
  std::jthread worker_;
  std::atomic<bool> running_{false};
};

}  // namespace vellumar::app
