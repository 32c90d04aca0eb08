/*
 * Shows one volume as a folder tree, a file list, a search and a preview, and saves files from it.
 * The views point into the engine's node tree, so they are emptied before that tree is rebuilt or
 * destroyed. Opening and scanning run on a worker thread, whose end comes back as a queued call
 * that fills the views. One single save and one batch can run at a time, and a timer on the GUI
 * thread notices when they end. A new scan is refused while other work is pending.
 */
#include "app/volume_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/file_list_model.h"
#include "app/folder_tree_model.h"
#include "app/message_box.h"
#include "app/preview_pane.h"
#include "app/progress_dialog.h"
#include "app/save_figures.h"
#include "app/save_file_dialog.h"
#include "app/save_summary.h"
#include "app/scan_kind_dialog.h"
#include "app/texts.h"
#include "app/tree_list_view.h"
#include "app/volume_search_panel.h"
#include "browse/check_rules.h"
#include "browse/node_path.h"
#include "browse/statistics.h"
#include "core/text.h"
#include "core/volume_opener.h"
#include "fs/volume_kind.h"
#include "recover/checked_items.h"
#include "recover/room_test.h"
#include "recover/save_operations.h"

namespace vellumar::app {
namespace {

const QString kError = QStringLiteral("error");
const QString kWaiting = QStringLiteral("waiting");
// A function and not a constant, so the text is translated at each use and follows a change of
// language.
QString BusyText() { return T("等待当前操作完成，请稍后！"); }

void Error(QWidget* owner, const QString& caption, const QString& text) {
  ShowMessage(owner, MessageKind::kError, caption, text);
}

bool Offers(const std::vector<ScanKind>& scans, ScanKind scan) {
  return std::find(scans.begin(), scans.end(), scan) != scans.end();
}

}  // namespace

// False while there is no engine, for instance after the volume could not be opened, because the
// list of scans comes from the engine itself.
bool CVolumeWindow::OffersLostScan() const { return engine_ && !engine_->Scans().empty(); }

QString TotalsText(const SizeTotals& totals) {
  return T("总大小 ") + QString::fromStdString(StatusBarSizeText(totals.bytes)) + T(" 在 ") +
         QString::number(totals.folders) + T(" 个文件夹中共有 ") + QString::number(totals.files) + T(" 个文件");
}

CVolumeWindow::CVolumeWindow(AppContext& context, DiskInfo& disk, PartitionInfo* partition,
                             LvmLogicalVolume* logicalVolume, const QString& volumeName, const QString& key,
                             QWidget* parent)
    : QWidget(parent),
      context_(context),
      disk_(disk),
      partition_(partition),
      logicalVolume_(logicalVolume),
      volumeName_(volumeName),
      key_(key),
      messages_(this) {
  folderModel_ = new CFolderTreeModel(this);
  fileModel_ = new CFileListModel(this);
  folderView_ = new CTreeListView(this);
  folderView_->setModel(folderModel_);
  folderView_->setColumnHidden(1, true);  // the identifying texts stay readable in the model
  folderView_->setColumnHidden(2, true);
  folderView_->setContextMenuPolicy(Qt::CustomContextMenu);
  fileView_ = new CTreeListView(this);
  fileView_->setModel(fileModel_);
  fileView_->setRootIsDecorated(false);
  fileView_->setUniformRowHeights(true);
  fileView_->EnableSorting();
  fileView_->setContextMenuPolicy(Qt::CustomContextMenu);
  // There must be an entry for each of the kColumns columns. The widths add up to 900, and the
  // shares below give the same at that width: 900 * 4 / 18 = 200 for the first column, 900 * 1 /
  // 18 = 50 for the third.
  const int widths[] = {200, 100, 50, 150, 150, 150, 50, 50};
  for (int c = 0; c < CFileListModel::kColumns; ++c) fileView_->setColumnWidth(c, widths[c]);
  // On a resize: the tree's one visible column fills it; the list's columns share the width
  // as 2/9, 1/9, 1/18, 1/6, 1/6, 1/6, 1/18, 1/18.
  folderView_->SetColumnShares({1}, 1);
  fileView_->SetColumnShares({4, 2, 1, 3, 3, 3, 1, 1}, 18);
  // These columns have the smallest share, 1/18 each, so a long value may not fit; they then grow
  // at the cost of the other columns.
  fileView_->SetWholeValueColumns({2, 6, 7});

  // The file list above the search, the preview of the selected file beside them.
  search_ = new CVolumeSearchPanel(this);
  preview_ = new CPreviewPane(this);
  auto* listColumn = new QSplitter(Qt::Vertical, this);
  listColumn->addWidget(fileView_);
  listColumn->addWidget(search_);
  listColumn->setCollapsible(0, false);
  listColumn->setSizes({500, 200});
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(folderView_);
  splitter->addWidget(listColumn);
  splitter->addWidget(preview_);
  splitter->setSizes({240, 600, 440});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);

  // Each kind of work has its own dialog and stop request, since a single save and a batch can run
  // side by side.
  openDialog_ = new CProgressDlg(this);
  singleDialog_ = new CProgressDlg(this);
  batchDialog_ = new CProgressDlg(this);
  saveWatch_ = new QTimer(this);
  // Every 50 ms WatchSaves renews the figures and looks for saves that ended; the timer runs from
  // the start of a save until neither kind is running.
  saveWatch_->setInterval(50);
  connect(saveWatch_, &QTimer::timeout, this, &CVolumeWindow::WatchSaves);

  // The selection models are connected after setModel, because setModel gives a view a new
  // selection model and a connection to the old one would stay silent.
  connect(folderView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { ListFolder(current); });
  connect(fileView_, &QTreeView::doubleClicked, this, &CVolumeWindow::EnterFolderRow);
  connect(fileView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { preview_->Show(engine_.get(), fileModel_->NodeAt(current)); });
  connect(search_, &CVolumeSearchPanel::hitChosen, this, &CVolumeWindow::SelectNode);
  connect(folderView_, &QTreeView::customContextMenuRequested, this, &CVolumeWindow::ShowFolderMenu);
  connect(fileView_, &QTreeView::customContextMenuRequested, this, &CVolumeWindow::ShowFileMenu);
  connect(folderModel_, &CFolderTreeModel::checkEdited, this, &CVolumeWindow::ChecksEdited);
  connect(fileModel_, &CFileListModel::checkEdited, this, &CVolumeWindow::ChecksEdited);

  folderModel_->Reset(volumeName_);
}

CVolumeWindow::~CVolumeWindow() {
  // Set before the wait, which still handles events: WorkerEnded may run during it, and with this
  // flag it neither fills the models nor shows an error.
  closing_ = true;
  StopAndWait();
  // The models point into the engine's tree: they go first.
  ReleaseTree();
  fileModel_->List(nullptr);
  folderModel_->Reset(volumeName_);
}

SearchFindings CVolumeWindow::Findings() const { return FindingsOf({&disk_, partition_, logicalVolume_}); }

// The view is opened once and kept for later scans; after a failure view_ stays null, so the next
// call tries again.
bool CVolumeWindow::OpenView() {
  if (view_) return true;
  view_ = OpenVolume({&disk_, partition_, logicalVolume_}, context_.disks, context_.pool);
  return view_ != nullptr;
}

// Makes the preview and the search let go of their nodes. Call it before engine_ is replaced or
// its tree rebuilt; the callers clear the two models themselves.
void CVolumeWindow::ReleaseTree() {
  preview_->Release();
  search_->SetTree(nullptr);
}

// Empties the views, then either starts a worker that reads the volume or leaves an engine ready
// for a later scan. It makes no busy test of its own; Reopen does that first.
void CVolumeWindow::Open() {
  ReleaseTree();
  fileModel_->List(nullptr);
  folderModel_->Reset(volumeName_);
  // A logical volume decides before a partition; with neither the kind is kNone.
  fsKind_ = logicalVolume_ ? EngineKindOf(*logicalVolume_) : partition_ ? EngineKindOf(*partition_) : FsKind::kNone;
  if (!HasEngine(fsKind_)) {
    Error(this, kError, T("此版本不能读取 %1 的文件系统！").arg(volumeName_));
    return;
  }
  if (ReadsOnOpen(fsKind_)) {
    StartWorker(ScanKind::kOpen);
    return;
  }
  // Nothing is read until a scan: the engine waits with an empty tree.
  engine_ = OpenView() ? MakeEngine(fsKind_, *view_, messages_, Findings()) : nullptr;
  useAllocationTable_ = true;
}

bool CVolumeWindow::Working() const {
  // A save counts until its end was handled (dialog closed, messages shown).
  return busy_.Busy() || scheduler_.SingleRunning() || scheduler_.BatchRunning() || saveWatch_->isActive();
}

void CVolumeWindow::Reopen() {
  if (Working()) {
    Error(this, kError, BusyText());
    return;
  }
  Open();
}

void CVolumeWindow::ScanLostFiles() {
  if (Working()) {
    Error(this, kError, BusyText());
    return;
  }
  // ChooseScan may show a dialog, and events are handled while it is open, so StartScan tests
  // Working() again.
  if (const std::optional<ScanKind> scan = ChooseScan()) StartScan(*scan);
}

// A single scan on offer is returned without asking. No value means that none is offered or that
// the dialog was cancelled.
std::optional<ScanKind> CVolumeWindow::ChooseScan() {
  if (!OffersLostScan()) return std::nullopt;
  const std::vector<ScanKind> scans = engine_->Scans();
  if (scans.size() > 1) {
    CSearchNoFileDlg dialog(scans, this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.ChosenScan();
  }
  return scans.front();
}

// The kDeleted scan has a flag of its own; opening and the other scans share analysisRunning.
// StartWorker sets the flag and WorkerEnded clears it, so both must be given the same work.
std::atomic<bool>& CVolumeWindow::RunningFlag(ScanKind work) {
  return work == ScanKind::kDeleted ? deletedScanRunning_ : busy_.analysisRunning;
}

void CVolumeWindow::StartScan(ScanKind scan) {
  if (Working()) {
    Error(this, kError, BusyText());
    return;
  }
  if (RunningFlag(scan)) {
    Error(this, kError, T("等待此操作完成！"));
    return;
  }
  // A scan the engine does not offer is dropped without a box, before the views are emptied.
  if (!engine_ || !Offers(engine_->Scans(), scan)) return;
  // The scan rebuilds the engine's tree: the views let go of it first.
  totals_ = {};
  ReleaseTree();
  fileModel_->List(nullptr);
  folderModel_->Reset(volumeName_);
  StartWorker(scan);
}

// The flag, the count and workerRunning_ are set on the GUI thread before the new thread exists,
// so there is no gap in which the window looks idle. WorkerEnded gives the flag and the count
// back. Callers must have emptied the views, since engine_ may be replaced here.
void CVolumeWindow::StartWorker(ScanKind work) {
  openDialog_->block().SetStop(false);
  openDialog_->Start(work == ScanKind::kOpen ? T("展开分区文件") : T("扫描丢失文件"));
  RunningFlag(work) = true;
  ++busy_.counter;  // the filler's share, lowered when the tree is filled
  workerRunning_ = true;
  emit busyChanged();
  const bool haveView = OpenView();
  // The previous thread must be over before engine_ is replaced, because its function uses
  // engine_.
  if (worker_.joinable()) worker_.join();
  // An open gets a new engine, and with it the allocation-table choice goes back to true; a scan
  // keeps the engine and the choice it has. When the volume cannot be opened, an open is left
  // without an engine.
  if (work == ScanKind::kOpen || !engine_) {
    engine_ = haveView ? MakeEngine(fsKind_, *view_, messages_, Findings()) : nullptr;
    useAllocationTable_ = true;
  }
  worker_ = std::jthread([this, work, haveView] {
    bool built = false;
    {
      BusyGuard guard(busy_.counter);
      CProgressBlock& block = openDialog_->block();
      if (haveView && engine_) built = engine_->Build(work, block);
      block.Flush();
      block.SetStatus("正在分析文件，请稍后！");
    }
    // The thread's work is over, but the count raised in StartWorker stands until WorkerEnded has
    // run, so the window is not taken for idle in between.
    workerRunning_ = false;
    // Queued, because the models and widgets may be touched on the GUI thread only.
    QMetaObject::invokeMethod(
        this, [this, work, haveView, built] { WorkerEnded(work, haveView, built); }, Qt::QueuedConnection);
  });
}

void CVolumeWindow::WorkerEnded(ScanKind work, bool haveView, bool built) {
  // This wait is short, since posting this call was the last thing the thread did.
  if (worker_.joinable()) worker_.join();
  if (!closing_) {
    totals_ = engine_ ? folderModel_->Fill(engine_->Root(), engine_->ShowsRoot()) : SizeTotals{};
    // The tree fill counts a shown root "." among the folders.
    const QModelIndex volumeItem = folderModel_->VolumeIndex();
    folderView_->expand(volumeItem);
    const QModelIndex first = folderModel_->index(0, 0, volumeItem);
    if (first.isValid()) {
      folderView_->expand(first);
      // Making the item current also lists its contents, through the currentChanged connection.
      folderView_->setCurrentIndex(first);
    }
    emit statusText(1, TotalsText(totals_));
    // The search gets the tree only now that building is over, since it walks the nodes on this
    // thread.
    search_->SetTree(engine_ ? &engine_->Root() : nullptr);
  }
  openDialog_->Finish();
  messages_.EndOperation();
  // The flag and the count are given back before a box is shown below, so an open box does not
  // keep them raised.
  RunningFlag(work) = false;
  --busy_.counter;
  emit busyChanged();
  // A stopped open keeps its partial tree without a word; a failed one says so.
  if (!closing_ && !openDialog_->block().StopRequested()) {
    if (!haveView) {
      Error(this, kError, T("%1 无法打开：它所在的磁盘不能读取！").arg(volumeName_));
    } else if (!built) {
      Error(this, kError,
            work == ScanKind::kOpen ? T("%1 的文件系统无法打开，可试“扫描丢失文件”。").arg(volumeName_)
                                    : T("扫描没有在 %1 上找到可读的文件系统！").arg(volumeName_));
    }
  }
}

// For the volume item the nodes of its child rows are gathered and listed as top folders; for
// another item its own node is listed. The status bar keeps the totals of the whole volume,
// whichever folder is chosen.
void CVolumeWindow::ListFolder(const QModelIndex& item) {
  if (!item.isValid()) return;
  const QModelIndex folder = item.sibling(item.row(), 0);
  if (folderModel_->IsVolumeItem(folder)) {
    std::vector<FsNode*> top;
    for (int r = 0; r < folderModel_->rowCount(folder); ++r) {
      if (FsNode* node = folderModel_->NodeAt(folderModel_->index(r, 0, folder))) top.push_back(node);
    }
    fileModel_->ListTopFolders(std::move(top));
  } else {
    fileModel_->List(folderModel_->NodeAt(folder));
  }
  emit statusText(1, TotalsText(totals_));
}

void CVolumeWindow::EnterFolderRow(const QModelIndex& row) {
  const FsNode* node = fileModel_->NodeAt(row);
  if (node != nullptr && node->IsFolder()) ShowFolder(node);
}

// Opens the folder in the tree with all items above it; false when the tree has no item for it.
bool CVolumeWindow::ShowFolder(const FsNode* folder) {
  const QModelIndex item = folderModel_->IndexOf(folder);
  if (!item.isValid()) return false;
  for (QModelIndex up = item.parent(); up.isValid(); up = up.parent()) folderView_->expand(up);
  folderView_->expand(item);
  folderView_->setCurrentIndex(item);
  // Called directly as well, because setCurrentIndex signals nothing when the item was already
  // current.
  ListFolder(item);
  return true;
}

// For a file, its folder is listed first, since the row is then looked up in that list. A file
// without a parent, or whose folder has no item in the tree, is left unselected.
void CVolumeWindow::SelectNode(const FsNode* node) {
  if (node == nullptr) return;
  if (node->IsFolder()) {
    ShowFolder(node);
    return;
  }
  if (node->parent == nullptr || !ShowFolder(node->parent)) return;
  const QModelIndex row = fileModel_->IndexOf(node);
  fileView_->setCurrentIndex(row);
  fileView_->scrollTo(row);
}

// Both models show the check states of the same nodes, so an edit in one pane must refresh the
// other too.
void CVolumeWindow::ChecksEdited() {
  folderModel_->ChecksChanged();
  fileModel_->ChecksChanged();
}

void CVolumeWindow::SetAllChecked(bool checked) {
  if (engine_ && !engine_->Root().children.empty()) {
    SetCheck(engine_->Root(), checked ? check_state::kChecked : check_state::kUnchecked);
  }
  ChecksEdited();
}

// The volume item stands for the engine's root. The result is nullptr when nothing is selected or,
// for that item, when there is no engine.
FsNode* CVolumeWindow::SelectedFolderNode() const {
  const QModelIndex current = folderView_->currentIndex();
  if (!current.isValid()) return nullptr;
  const QModelIndex item = current.sibling(current.row(), 0);
  if (folderModel_->IsVolumeItem(item)) return engine_ ? &engine_->Root() : nullptr;
  return folderModel_->NodeAt(item);
}

FsNode* CVolumeWindow::SelectedRowNode() const {
  const QModelIndex current = fileView_->currentIndex();
  return current.isValid() ? fileModel_->NodeAt(current.sibling(current.row(), 0)) : nullptr;
}

// The results are written only after OK; on a cancel the caller's values stay as they were.
bool CVolumeWindow::AskDestination(QString& destination, bool& useAllocationTable, bool& writeReport,
                                   bool& keepAttributes) {
  CMySaveFileDlg dialog(this, fsKind_ == FsKind::kFat32 || fsKind_ == FsKind::kFat16);
  if (dialog.exec() != QDialog::Accepted) return false;
  destination = dialog.Destination();
  // A hidden box means there is no choice to make, and the result is true. isHidden is asked and
  // not isVisible, because the dialog is closed after exec and isVisible would then be false for a
  // box that had been shown too.
  useAllocationTable = dialog.FatBox()->isHidden() || dialog.UseFat();
  writeReport = dialog.WriteReport();
  keepAttributes = dialog.KeepAttributes();
  return true;
}

std::optional<CVolumeWindow::PendingReport> CVolumeWindow::ReportFor(bool writeReport,
                                                                     const QString& destination) const {
  if (!writeReport) return std::nullopt;
  PendingReport report;
  report.source = ReportSourceOf({&disk_, partition_, logicalVolume_}, fsKind_, destination.toStdString());
  return report;
}

// Called when the save has ended, so that its records are complete. The reset makes a second call
// do nothing, also after a failed write.
void CVolumeWindow::WriteReport(std::optional<PendingReport>& report) {
  if (!report) return;
  const std::string path = ReportPathIn(report->source.destination, report->source.startTime);
  std::string error;
  if (WriteDfxmlReport(path, report->source, report->records->Take(), &error)) {
    emit statusText(2, T("恢复报告: %1").arg(QString::fromStdString(path)));
  } else {
    Error(this, kError, T("恢复报告 %1 无法写入: %2").arg(QString::fromStdString(path), QString::fromStdString(error)));
  }
  report.reset();
}

// Needs engine_ to be set. With no save running the choice goes to the engine; otherwise only the
// choice in force passes: while a batch reads with true, a single save with true may join and one
// with false is refused.
bool CVolumeWindow::TakeAllocationTableChoice(bool useAllocationTable) {
  // The engine reads by one choice at a time: another one waits for the saves that read.
  if (scheduler_.SingleRunning() || scheduler_.BatchRunning()) {
    if (useAllocationTable == useAllocationTable_) return true;
    Error(this, kError, T("等待当前保存操作完成"));
    return false;
  }
  engine_->SetUseAllocationTable(useAllocationTable);
  useAllocationTable_ = useAllocationTable;
  return true;
}

// Tests the scheduler and the selection before asking for a destination; SaveSelectedTo tests both
// again, since events are handled while the dialog is open.
void CVolumeWindow::SaveSelected(bool fromList) {
  if (scheduler_.SingleRunning()) {
    Error(this, kError, fromList ? T("等待当前操作完成") : T("等待当前保存操作完成"));
    return;
  }
  if ((fromList ? SelectedRowNode() : SelectedFolderNode()) == nullptr) {
    Error(this, kError, T("请选择文件"));
    return;
  }
  QString destination;
  bool useAllocationTable = true;
  bool writeReport = false;
  bool keepAttributes = true;
  if (AskDestination(destination, useAllocationTable, writeReport, keepAttributes))
    SaveSelectedTo(fromList, destination, useAllocationTable, writeReport, keepAttributes);
}

void CVolumeWindow::SaveSelectedTo(bool fromList, const QString& destination, bool useAllocationTable,
                                   bool writeReport, bool keepAttributes) {
  FsNode* node = fromList ? SelectedRowNode() : SelectedFolderNode();
  if (node == nullptr) {
    Error(this, kError, T("请选择文件"));
    return;
  }
  if (destination.isEmpty()) {
    Error(this, kError, T("选择保存路径"));
    return;
  }
  if (!engine_ || !TakeAllocationTableChoice(useAllocationTable)) return;
  if (scheduler_.SingleRunning()) {  // its dialog stays as it is
    Error(this, kError, T("等待当前保存操作完成"));
    return;
  }
  auto report = ReportFor(writeReport, destination);
  // The writer gets the records as a plain pointer, so the report must live as long as the save:
  // it moves to singleReport_ below and is written once the save is over.
  auto writer = std::make_shared<FsNodeWriter>(*engine_, 1, report ? report->records.get() : nullptr, keepAttributes);
  SaveJob job = MakeSaveJob(node, writer, destination.toStdString(), NodePathOf(*node));
  // Clears a stop left from an earlier save, which would otherwise still stand for this one.
  singleDialog_->block().SetStop(false);
  singleDialog_->Start(T("正在保存文件"));
  // The qualified name calls the free function, not this class's own SaveSelected. If the save
  // does not start, the dialog is finished and neither singleReport_ nor singleSave_ is touched.
  if (vellumar::SaveSelected(scheduler_, std::move(job), singleDialog_->block(), messages_) != SaveStart::kStarted) {
    singleDialog_->Finish();
    return;
  }
  singleReport_ = std::move(report);
  // The writer is kept for its running figures, and the subtree's total is what they are measured
  // against.
  singleSave_ = {std::move(writer), TotalSubtree(*node)};
  saveWatch_->start();
  emit busyChanged();
  // A node saved from the list is unchecked as soon as the save has started; one saved from the
  // tree keeps its check.
  if (fromList) {
    SetCheck(*node, check_state::kUnchecked);
    ChecksEdited();
  }
}

void CVolumeWindow::SaveChecked(bool fromList) {
  if (scheduler_.BatchRunning()) {
    Error(this, kError, T("等待当前操作完成"));
    return;
  }
  if (!fromList && (!engine_ || folderModel_->rowCount(folderModel_->VolumeIndex()) == 0)) {
    Error(this, kError, T("没有信息"));
    return;
  }
  QString destination;
  bool useAllocationTable = true;
  bool writeReport = false;
  bool keepAttributes = true;
  if (AskDestination(destination, useAllocationTable, writeReport, keepAttributes))
    SaveCheckedTo(fromList, destination, useAllocationTable, writeReport, keepAttributes);
}

void CVolumeWindow::SaveCheckedTo(bool fromList, const QString& destination, bool useAllocationTable,
                                  bool writeReport, bool keepAttributes) {
  if (destination.isEmpty()) {
    Error(this, kError, T("选择保存路径"));
    return;
  }
  if (!engine_) return;
  std::vector<const FsNode*> items;
  // In the list, a listed folder gives its checked entries; without one, each row that is not
  // unchecked is taken, partly checked ones included. In the tree, a checked root is one item for
  // the whole volume, a partly checked root gives the items collected below it, and an unchecked
  // one gives none, which ends the call without a word.
  if (fromList) {
    if (fileModel_->Folder())
      items = CollectCheckedList(*fileModel_->Folder());
    else {
      for (int r = 0; r < fileModel_->rowCount(); ++r) {
        const FsNode* node = fileModel_->NodeAt(fileModel_->index(r, 0));
        if (node->CheckState() != check_state::kUnchecked) items.push_back(node);
      }
    }
  } else if (engine_->Root().CheckState() == check_state::kChecked) {
    items.push_back(&engine_->Root());
  } else if (engine_->Root().CheckState() == check_state::kPartlyChecked) {
    items = CollectCheckedTree(engine_->Root());
  }
  if (items.empty() || !TakeAllocationTableChoice(useAllocationTable)) return;
  if (scheduler_.BatchRunning()) {  // its dialog stays as it is
    Error(this, kError, T("等待当前操作完成"));
    return;
  }
  auto report = ReportFor(writeReport, destination);
  // The batch's files, of all its items, are copied by workers of their own.
  auto writer = std::make_shared<FsNodeWriter>(*engine_, SaveScheduler::FileThreads(),
                                               report ? report->records.get() : nullptr, keepAttributes);
  std::vector<SaveJob> jobs;
  SizeTotals total;
  for (const FsNode* node : items) {
    SaveJob job = MakeSaveJob(node, writer, destination.toStdString(), NodePathOf(*node));
    // The node's address travels with the job and comes back in its report, which tells the
    // callback below which node to uncheck.
    job.item = reinterpret_cast<uintptr_t>(node);
    total += TotalSubtree(*node);
    jobs.push_back(std::move(job));
  }
  emit statusText(2, T("本次保存 %1 Byte").arg(total.bytes));
  batchDialog_->block().SetStop(false);
  batchDialog_->Start(T("正在保存文件"));
  // The callback queues its changes to the GUI thread. A node is unchecked even when its job was
  // stopped, but batchJobEnded is sent only for a job that was not.
  const SaveStart started = vellumar::SaveChecked(scheduler_, std::move(jobs), SaveScheduler::kMaxBatchThreads,
                                                  batchDialog_->block(), messages_, [this](const JobReport& report) {
                                                    auto* node =
                                                        reinterpret_cast<FsNode*>(static_cast<uintptr_t>(report.item));
                                                    const bool stopped = report.stopped;
                                                    QMetaObject::invokeMethod(
                                                        this,
                                                        [this, node, stopped] {
                                                          SetCheck(*node, check_state::kUnchecked);
                                                          ChecksEdited();
                                                          if (!stopped) emit batchJobEnded();
                                                        },
                                                        Qt::QueuedConnection);
                                                  });
  if (started != SaveStart::kStarted) {
    batchDialog_->Finish();
    return;
  }
  batchReport_ = std::move(report);
  batchSave_ = {std::move(writer), total};
  saveWatch_->start();
  emit busyChanged();
}

void CVolumeWindow::ShowFigures(CProgressDlg& dialog, const RunningSave& save) {
  if (save.writer) dialog.SetDetail(SaveFiguresText(save.writer->Written(), save.total, dialog.Seconds()));
}

// A visible dialog whose save no longer runs marks an end that has not been handled yet. The
// single save and the batch are tested separately, because one may end while the other goes on.
void CVolumeWindow::WatchSaves() {
  // The figures are read, not reported: the workers never wait for them.
  if (singleDialog_->isVisible()) ShowFigures(*singleDialog_, singleSave_);
  if (batchDialog_->isVisible()) ShowFigures(*batchDialog_, batchSave_);
  std::vector<SaveTotals> ended;  // each save that ended gets its summary
  if (!scheduler_.SingleRunning() && singleDialog_->isVisible()) {
    scheduler_.WaitSingle();
    // Shown once more after the wait, since the figures above may have been read before the last
    // bytes were written.
    ShowFigures(*singleDialog_, singleSave_);
    singleSave_ = {};
    singleDialog_->Finish();
    ended.push_back(scheduler_.SingleTotals());
    WriteReport(singleReport_);
  }
  if (!scheduler_.BatchRunning() && batchDialog_->isVisible()) {
    scheduler_.WaitBatch();
    ShowFigures(*batchDialog_, batchSave_);
    batchSave_ = {};
    batchDialog_->Finish();
    ended.push_back(scheduler_.BatchTotals());
    WriteReport(batchReport_);
  }
  // Working() counts an active timer as work, so the window stays busy until both kinds of save
  // are over and handled.
  if (!scheduler_.SingleRunning() && !scheduler_.BatchRunning()) {
    saveWatch_->stop();
    messages_.EndOperation();
    emit busyChanged();
  }
  // The summaries come last, when the dialogs, the reports and the timer have been dealt with.
  for (const SaveTotals& totals : ended) ShowSaveSummary(this, totals);
}

// For the list the selected row is summed at once on this thread; for the tree the sum is handed
// to StartStatistics and its result comes back as a queued call. With no node the totals are zero.
void CVolumeWindow::Statistics(bool fromList) {
  if (fromList) {
    const FsNode* node = SelectedRowNode();
    emit statisticsResult(T(StatisticsText(node ? TotalSubtree(*node) : SizeTotals{})));
    return;
  }
  // The volume item and the root "." both stand for the whole volume.
  const FsNode* node = SelectedFolderNode();
  // The count stands while the nodes are being summed; it falls in the queued call or, when the
  // start is refused, at the end of this method.
  ++busy_.counter;
  const bool started = StartStatistics([node] { return node ? TotalSubtree(*node) : SizeTotals{}; },
                                       [this](const SizeTotals&, const MessageText& text) {
                                         const QString result = T(text);
                                         QMetaObject::invokeMethod(
                                             this,
                                             [this, result] {
                                               --busy_.counter;
                                               emit statisticsResult(result);
                                             },
                                             Qt::QueuedConnection);
                                       },
                                       messages_);
  if (!started) --busy_.counter;
}

// All three are asked to stop before the wait begins, so that they wind down together.
void CVolumeWindow::StopAndWait() {
  openDialog_->block().SetStop(true);
  singleDialog_->block().SetStop(true);
  batchDialog_->block().SetStop(true);
  WaitIdle();
}

void CVolumeWindow::WaitIdle() {
  // Workers wait for the dialogs on this thread, so events keep being handled meanwhile.
  while (workerRunning_ || Working()) {
    // These events also bring WorkerEnded and the ticks of WatchSaves, which clear what the loop
    // tests, so a blocking wait in its place would never see the work end. The limit of 20 ms
    // makes the loop look at its condition again soon.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  if (worker_.joinable()) worker_.join();
  scheduler_.WaitSingle();
  scheduler_.WaitBatch();
  WatchSaves();
}

void CVolumeWindow::ShowFolderMenu(const QPoint& at) {
  const QModelIndex index = folderView_->indexAt(at);
  if (!index.isValid()) return;
  // The item under the pointer is made current first, because the save and statistics actions work
  // on the current item.
  folderView_->setCurrentIndex(index);
  QMenu menu(this);
  if (folderModel_->IsVolumeItem(index.sibling(index.row(), 0))) {
    menu.addAction(T("扫描丢失文件     Ctrl+L"), this, [this] {
      totals_ = {};
      // A running open or scan is answered here with an information box; other work is left to
      // ScanLostFiles, which shows an error box.
      if (busy_.analysisRunning) {
        ShowMessage(this, MessageKind::kInformation, kWaiting, T("等待此操作完成！"));
        return;
      }
      ScanLostFiles();
    });
  } else {
    menu.addAction(T("保存当前选中文件     Ctrl+Alt+R"), this, [this] { SaveSelected(false); });
    menu.addAction(T("保存打勾文件         Ctrl+S"), this, [this] { SaveChecked(false); });
    menu.addAction(T("文件大小统计         Ctrl+Alt+A"), this, [this] { Statistics(false); });
  }
  // The position is relative to the viewport, as indexAt expects, so it is mapped through the
  // viewport and not the view, whose own origin lies elsewhere when a header is shown.
  menu.exec(folderView_->viewport()->mapToGlobal(at));
}

void CVolumeWindow::ShowFileMenu(const QPoint& at) {
  const QModelIndex index = fileView_->indexAt(at);
  if (!index.isValid()) return;
  QMenu menu(this);
  // In these actions true takes the row or the checks of the file list, where the folder menu
  // passes false for those of the tree.
  menu.addAction(T("保存当前选中文件     Ctrl+Alt+R"), this, [this] { SaveSelected(true); });
  menu.addAction(T("保存打勾文件         Ctrl+S"), this, [this] { SaveChecked(true); });
  menu.addAction(T("文件大小统计         Ctrl+Alt+A"), this, [this] { Statistics(true); });
  menu.exec(fileView_->viewport()->mapToGlobal(at));
}

}  // namespace vellumar::app
