// A volume window: the folder tree on the left, the file list on the right, and the work on
// the volume: the open ("展开分区文件") and the lost-file scan ("扫描丢失文件") on a worker
// under a progress dialog, the save commands and the statistics.
#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "app/app_context.h"
#include "app/busy_state.h"
#include "app/operation_messages.h"
#include "app/tree_list_view.h"
#include "browse/subtree_totals.h"
#include "core/volume_view.h"
#include "fs/fs_engine.h"
#include "fs/fs_kind.h"
#include "recover/dfxml_report.h"
#include "recover/node_writer.h"
#include "recover/save_scheduler.h"
#include "recover/written_record.h"

class QTimer;

namespace vellumar::app {

class CFileListModel;
class CFolderTreeModel;
class CPreviewPane;
class CProgressDlg;
class CVolumeSearchPanel;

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
  // The file system whose engine the window reads with (kNone: none).
  vellumar::FsKind VolumeKind() const { return fsKind_; }
  BusyState& Busy() { return busy_; }
  // A thread of the window runs: an open, a scan, statistics or a save.
  bool Working() const;
  FsEngine* Engine() const { return engine_.get(); }
  const SizeTotals& Totals() const { return totals_; }

  // The open: the volume item, then the whole tree on the worker (for a kind whose engine
  // builds its tree without a scan).
  void Open();
  // 32822: refused while busy, else the tree cleared and opened again.
  void Reopen();
  // 32874: refused while busy; a volume whose engine offers the deleted-files and the
  // formatted-volume scans asks which (the scan-kind dialog), others run their engine's scan.
  void ScanLostFiles();
  // The chosen scan: refused while the window works, else started.
  void StartScan(ScanKind scan);
  // The window's engine offers a scan for the lost-file scan command.
  bool OffersLostScan() const;
  // F5 and F4.
  void SetAllChecked(bool checked);
  // Save the selected folder (fromList: the selected row), after asking the destination.
  void SaveSelected(bool fromList);
  // Save the checked items (fromList: the listed folder's checked rows).
  void SaveChecked(bool fromList);
  // The same with the destination, the "是否以FAT做参考" choice, the report choice and the
  // times-and-permissions choice given (what the dialog's OK hands on): useAllocationTable
  // false reads files from consecutive clusters; writeReport writes the DFXML report of the
  // save into the destination when it ends; keepAttributes false leaves the items written
  // with the destination's own times and permission bits. Either save runs on its worker(s)
  // with one progress over its bytes, and the dialog's detail line tells the files and bytes
  // written, the rate and the time left.
  void SaveSelectedTo(bool fromList, const QString& destination, bool useAllocationTable = true,
                      bool writeReport = false, bool keepAttributes = true);
  void SaveCheckedTo(bool fromList, const QString& destination, bool useAllocationTable = true,
                     bool writeReport = false, bool keepAttributes = true);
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
  CPreviewPane* Preview() const { return preview_; }
  CVolumeSearchPanel* Search() const { return search_; }
  CProgressDlg* OpenProgress() const { return openDialog_; }
  CProgressDlg* SaveProgress() const { return singleDialog_; }
  CProgressDlg* BatchProgress() const { return batchDialog_; }
  SaveScheduler& Scheduler() { return scheduler_; }
  // Lists a folder as a click on its tree item does.
  void ListFolder(const QModelIndex& folderItem);
  // Selects a node of the tree: a folder in the folder tree, a file as a row of its listed folder.
  void SelectNode(const FsNode* node);

 signals:
  void statusText(int pane, const QString& text);
  void statisticsResult(const QString& text);
  // A batch job ended without a stop: the active window's check boxes are cleared.
  void batchJobEnded();
  void busyChanged();

 private:
  void StartWorker(ScanKind work);
  void WorkerEnded(ScanKind work, bool haveView, bool built);
  std::atomic<bool>& RunningFlag(ScanKind work);
  std::optional<ScanKind> ChooseScan();
  void ChecksEdited();
  void EnterFolderRow(const QModelIndex& row);
  bool ShowFolder(const FsNode* folder);
  // The preview and the search let go of the tree before it is rebuilt or goes.
  void ReleaseTree();
  void ShowFolderMenu(const QPoint& at);
  void ShowFileMenu(const QPoint& at);
  bool OpenView();
  // What the lost-partition search recorded of the volume, for its engine.
  SearchFindings Findings() const;
  FsNode* SelectedFolderNode() const;
  FsNode* SelectedRowNode() const;
  bool AskDestination(QString& destination, bool& useAllocationTable, bool& writeReport, bool& keepAttributes);
  // The records of a save that asks for a report, and where the report goes when it ends.
  struct PendingReport {
    std::shared_ptr<WrittenRecords> records = std::make_shared<WrittenRecords>();
    ReportSource source;
  };
  std::optional<PendingReport> ReportFor(bool writeReport, const QString& destination) const;
  void WriteReport(std::optional<PendingReport>& report);
  bool TakeAllocationTableChoice(bool useAllocationTable);
  // A running save: the writer that counts what it wrote, against what it is to write.
  struct RunningSave {
    std::shared_ptr<FsNodeWriter> writer;
    SizeTotals total;
  };
  void ShowFigures(CProgressDlg& dialog, const RunningSave& save);
  void WatchSaves();

  AppContext& context_;
  DiskInfo& disk_;
  PartitionInfo* partition_;
  LvmLogicalVolume* logicalVolume_;
  QString volumeName_;
  QString key_;
  vellumar::FsKind fsKind_ = vellumar::FsKind::kNone;

  COperationMessages messages_;
  std::unique_ptr<VolumeView> view_;
  std::unique_ptr<FsEngine> engine_;
  SizeTotals totals_;
  BusyState busy_;
  std::jthread worker_;
  std::atomic<bool> workerRunning_{false};
  std::atomic<bool> deletedScanRunning_{false};  // from the start of a deleted-files scan until its fill ends
  bool useAllocationTable_ = true;               // the engine's choice, as the last save set it
  std::optional<PendingReport> singleReport_;    // of the running single save
  std::optional<PendingReport> batchReport_;     // of the running batch
  RunningSave singleSave_;
  RunningSave batchSave_;
  bool closing_ = false;

  CFolderTreeModel* folderModel_;
  CFileListModel* fileModel_;
  CTreeListView* folderView_;
  CTreeListView* fileView_;
  CVolumeSearchPanel* search_;
  CPreviewPane* preview_;
  CProgressDlg* openDialog_;
  CProgressDlg* singleDialog_;
  CProgressDlg* batchDialog_;
  SaveScheduler scheduler_;
  QTimer* saveWatch_;
};

}  // namespace vellumar::app
