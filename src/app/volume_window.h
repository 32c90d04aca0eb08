// A volume window: the folder tree on the left, the file list on the right, and the work on
// the volume: the open ("展开分区文件") and the lost-file scan ("扫描丢失文件") on a worker
// under a progress dialog, the save commands and the statistics.
#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>

#include "app/app_context.h"
#include "app/busy_state.h"
#include "app/operation_messages.h"
#include "app/tree_list_view.h"
#include "browse/subtree_totals.h"
#include "core/volume_view.h"
#include "recover/save_scheduler.h"
#include "xfs/xfs_volume.h"

class QTimer;

namespace vellumar::app {

class CFileListModel;
class CFolderTreeModel;
class CProgressDlg;

// fsKind values.
namespace fs_kind {
inline constexpr int kUnknown = -1;
inline constexpr int kFat32 = 0;
inline constexpr int kNtfs = 1;
inline constexpr int kFat16 = 2;
inline constexpr int kXfs = 3;
}  // namespace fs_kind

// The kind a partition's typeByte gives (kUnknown for a type no engine reads).
int FsKindOf(uint8_t typeByte);

// "总大小 1.5KB 在 2 个文件夹中共有 3 个文件".
QString TotalsText(const SizeTotals& totals);

class CVolumeWindow : public QWidget {
  Q_OBJECT

 public:
  // A window of a partition (or region, or dynamic volume), or of a logical volume of an LVM2
  // group. key tells open windows apart: disk text + volume text + start text.
  CVolumeWindow(AppContext& context, DiskInfo& disk, PartitionInfo* partition, LvmLogicalVolume* logicalVolume,
                const QString& volumeName, const QString& key, QWidget* parent = nullptr);
  ~CVolumeWindow() override;

  const QString& Key() const { return key_; }
  const QString& VolumeName() const { return volumeName_; }
  const DiskInfo& Disk() const { return disk_; }
  int FsKind() const { return fsKind_; }
  BusyState& Busy() { return busy_; }
  // A thread of the window runs: an open, a scan, statistics or a save.
  bool Working() const;
  CXfsVolume* Volume() const { return volume_.get(); }
  const SizeTotals& Totals() const { return totals_; }

  // The open: the volume item, then for XFS the whole tree on the worker.
  void Open();
  // 32822: refused while busy, else the tree cleared and opened again.
  void Reopen();
  // 32874: refused while busy or while an open or scan runs.
  void ScanLostFiles();
  // F5 and F4.
  void SetAllChecked(bool checked);
  // Save the selected folder (fromList: the selected row), after asking the destination.
  void SaveSelected(bool fromList);
  // Save the checked items (fromList: the listed folder's checked rows).
  void SaveChecked(bool fromList);
  // The same with the destination given (what the dialog's OK hands on).
  void SaveSelectedTo(bool fromList, const QString& destination);
  void SaveCheckedTo(bool fromList, const QString& destination);
  // Statistics of the selected folder (worker) or the selected row (at once).
  void Statistics(bool fromList);

  // Sets every stop flag of the window's work and waits until its threads have ended.
  void StopAndWait();
  // Waits (handling events) until no thread of the window runs.
  void WaitIdle();

  QTreeView* FolderView() const { return folderView_; }
  QTreeView* FileView() const { return fileView_; }
  CFolderTreeModel* FolderModel() const { return folderModel_; }
  CFileListModel* FileModel() const { return fileModel_; }
  CProgressDlg* OpenProgress() const { return openDialog_; }
  CProgressDlg* SaveProgress() const { return singleDialog_; }
  CProgressDlg* BatchProgress() const { return batchDialog_; }
  SaveScheduler& Scheduler() { return scheduler_; }
  // Lists a folder as a click on its tree item does.
  void ListFolder(const QModelIndex& folderItem);

 signals:
  void statusText(int pane, const QString& text);
  void statisticsResult(const QString& text);
  // A batch job ended without a stop: the active window's check boxes are cleared.
  void batchJobEnded();
  void busyChanged();

 private:
  enum class Work { kOpen, kScan };
  void StartWorker(Work work);
  void WorkerEnded(Work work);
  void ChecksEdited();
  void EnterFolderRow(const QModelIndex& row);
  void ShowFolderMenu(const QPoint& at);
  void ShowFileMenu(const QPoint& at);
  bool OpenView();
  XfsNode* SelectedFolderNode() const;
  XfsNode* SelectedRowNode() const;
  bool AskDestination(QString& destination);
  void WatchSaves();

  AppContext& context_;
  DiskInfo& disk_;
  PartitionInfo* partition_;
  LvmLogicalVolume* logicalVolume_;
  QString volumeName_;
  QString key_;
  int fsKind_ = fs_kind::kUnknown;

  COperationMessages messages_;
  std::unique_ptr<VolumeView> view_;
  std::unique_ptr<CXfsVolume> volume_;
  SizeTotals totals_;
  BusyState busy_;
  std::jthread worker_;
  std::atomic<bool> workerRunning_{false};
  bool closing_ = false;

  CFolderTreeModel* folderModel_;
  CFileListModel* fileModel_;
  CTreeListView* folderView_;
  CTreeListView* fileView_;
  CProgressDlg* openDialog_;
  CProgressDlg* singleDialog_;
  CProgressDlg* batchDialog_;
  SaveScheduler scheduler_;
  QTimer* saveWatch_;
};

}  // namespace vellumar::app
