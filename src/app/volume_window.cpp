#include "app/volume_window.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/check_rules.h"
#include "app/file_list_model.h"
#include "app/folder_tree_model.h"
#include "app/message_box.h"
#include "app/progress_dialog.h"
#include "app/save_file_dialog.h"
#include "app/texts.h"
#include "app/tree_list_view.h"
#include "browse/statistics.h"
#include "core/logical_volume_view.h"
#include "core/text.h"
#include "recover/checked_items.h"
#include "recover/room_test.h"
#include "recover/save_operations.h"
#include "recover/xfs_node_writer.h"

namespace vellumar::app {
namespace {

const QString kError = QStringLiteral("error");
const QString kWaiting = QStringLiteral("waiting");
QString BusyText() { return T("等待当前操作完成，请稍后！"); }

void Error(QWidget* owner, const QString& caption, const QString& text) {
  ShowMessage(owner, MessageKind::kError, caption, text);
}

// How reports name a node: its display path in the volume.
std::string NodeLabel(const XfsNode& node) {
  std::string path;
  for (const XfsNode* n = &node; n->parent != nullptr; n = n->parent) path.insert(0, "/" + n->DisplayName());
  return path.empty() ? "/" : path;
}

}  // namespace

int FsKindOf(uint8_t typeByte) {
  switch (typeByte) {
    case 0x83: return fs_kind::kXfs;
    case 0x0B:
    case 0x0C: return fs_kind::kFat32;
    case 0x07:
    case 0x0D: return fs_kind::kNtfs;
    case 0x04:
    case 0x06:
    case 0x0E: return fs_kind::kFat16;
    default: return fs_kind::kUnknown;
  }
}

QString TotalsText(const SizeTotals& totals) {
  return T("总大小 ") + QString::fromStdString(StatusBarSizeText(totals.bytes)) + T(" 在 ") +
         QString::number(totals.folders) + T(" 个文件夹中共有 ") + QString::number(totals.files) +
         T(" 个文件");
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
  fileView_->setContextMenuPolicy(Qt::CustomContextMenu);
  const int widths[] = {200, 100, 50, 150, 150, 150, 50, 50};
  for (int c = 0; c < CFileListModel::kColumns; ++c) fileView_->setColumnWidth(c, widths[c]);
  // On a resize: the tree's one visible column fills it; the list's columns share the width
  // as 2/9, 1/9, 1/18, 1/6, 1/6, 1/6, 1/18, 1/18.
  folderView_->SetColumnShares({1}, 1);
  fileView_->SetColumnShares({4, 2, 1, 3, 3, 3, 1, 1}, 18);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(folderView_);
  splitter->addWidget(fileView_);
  splitter->setSizes({300, 700});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);

  openDialog_ = new CProgressDlg(this);
  singleDialog_ = new CProgressDlg(this);
  batchDialog_ = new CProgressDlg(this);
  saveWatch_ = new QTimer(this);
  saveWatch_->setInterval(50);
  connect(saveWatch_, &QTimer::timeout, this, &CVolumeWindow::WatchSaves);

  connect(folderView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { ListFolder(current); });
  connect(fileView_, &QTreeView::doubleClicked, this, &CVolumeWindow::EnterFolderRow);
  connect(folderView_, &QTreeView::customContextMenuRequested, this, &CVolumeWindow::ShowFolderMenu);
  connect(fileView_, &QTreeView::customContextMenuRequested, this, &CVolumeWindow::ShowFileMenu);
  connect(folderModel_, &CFolderTreeModel::checkEdited, this, &CVolumeWindow::ChecksEdited);
  connect(fileModel_, &CFileListModel::checkEdited, this, &CVolumeWindow::ChecksEdited);

  folderModel_->Reset(volumeName_);
}

CVolumeWindow::~CVolumeWindow() {
  closing_ = true;
  StopAndWait();
  // The models point into the engine's tree: they go first.
  fileModel_->List(nullptr);
  folderModel_->Reset(volumeName_);
}

bool CVolumeWindow::OpenView() {
  if (view_) return true;
  if (partition_) {
    view_ = OpenPartitionView(disk_, *partition_, context_.pool);
  } else if (logicalVolume_) {
    view_ = OpenLogicalVolumeView(context_.disks, disk_, *logicalVolume_, context_.pool);
  }
  return view_ != nullptr;
}

void CVolumeWindow::Open() {
  fileModel_->List(nullptr);
  folderModel_->Reset(volumeName_);
  fsKind_ = logicalVolume_ ? fs_kind::kXfs : FsKindOf(partition_ ? partition_->typeByte : 0);
  // FAT and NTFS volumes get their folders from the scans.
  if (fsKind_ != fs_kind::kXfs) return;
  StartWorker(Work::kOpen);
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
  if (busy_.analysisRunning) {
    Error(this, kError, T("等待此操作完成！"));
    return;
  }
  // Only the XFS scan exists: other kinds have no engine to run.
  if (fsKind_ != fs_kind::kXfs || !volume_) return;
  totals_ = {};
  fileModel_->List(nullptr);
  folderModel_->Reset(volumeName_);
  StartWorker(Work::kScan);
}

void CVolumeWindow::StartWorker(Work work) {
  if (work == Work::kOpen) volume_ = std::make_unique<CXfsVolume>(messages_);
  openDialog_->block().SetStop(false);
  openDialog_->Start(work == Work::kOpen ? T("展开分区文件") : T("扫描丢失文件"));
  busy_.analysisRunning = true;
  ++busy_.counter;  // the filler's share, lowered when the tree is filled
  workerRunning_ = true;
  emit busyChanged();
  const bool haveView = OpenView();
  if (worker_.joinable()) worker_.join();
  worker_ = std::jthread([this, work, haveView] {
    {
      BusyGuard guard(busy_.counter);
      CProgressBlock& block = openDialog_->block();
      if (haveView) {
        if (work == Work::kOpen) {
          volume_->OpenVolume(*view_, block);
        } else {
          volume_->ScanVolume(*view_, block);
        }
      }
      block.Flush();
      block.SetStatus("正在分析文件，请稍后！");
    }
    workerRunning_ = false;
    QMetaObject::invokeMethod(this, [this, work] { WorkerEnded(work); }, Qt::QueuedConnection);
  });
}

void CVolumeWindow::WorkerEnded(Work) {
  if (worker_.joinable()) worker_.join();
  if (!closing_) {
    totals_ = folderModel_->Fill(volume_->rootNode);
    // The tree fill counts the root "." among the folders.
    const QModelIndex volumeItem = folderModel_->VolumeIndex();
    folderView_->expand(volumeItem);
    const QModelIndex first = folderModel_->index(0, 0, volumeItem);
    if (first.isValid()) {
      folderView_->expand(first);
      folderView_->setCurrentIndex(first);
    }
    emit statusText(1, TotalsText(totals_));
  }
  openDialog_->Finish();
  messages_.EndOperation();
  busy_.analysisRunning = false;
  --busy_.counter;
  emit busyChanged();
}

void CVolumeWindow::ListFolder(const QModelIndex& item) {
  if (!item.isValid()) return;
  const QModelIndex folder = item.sibling(item.row(), 0);
  if (folderModel_->IsVolumeItem(folder)) {
    std::vector<XfsNode*> top;
    for (int r = 0; r < folderModel_->rowCount(folder); ++r) {
      if (XfsNode* node = folderModel_->NodeAt(folderModel_->index(r, 0, folder))) top.push_back(node);
    }
    fileModel_->ListTopFolders(std::move(top));
  } else {
    fileModel_->List(folderModel_->NodeAt(folder));
  }
  emit statusText(1, TotalsText(totals_));
}

void CVolumeWindow::EnterFolderRow(const QModelIndex& row) {
  XfsNode* node = fileModel_->NodeAt(row);
  if (node == nullptr || !node->IsFolder()) return;
  const QModelIndex item = folderModel_->IndexOf(node);
  if (!item.isValid()) return;
  for (QModelIndex up = item.parent(); up.isValid(); up = up.parent()) folderView_->expand(up);
  folderView_->expand(item);
  folderView_->setCurrentIndex(item);
  ListFolder(item);
}

void CVolumeWindow::ChecksEdited() {
  folderModel_->ChecksChanged();
  fileModel_->ChecksChanged();
}

void CVolumeWindow::SetAllChecked(bool checked) {
  if (volume_ && !volume_->rootNode.children.empty()) {
    SetCheck(volume_->rootNode, checked ? check_state::kChecked : check_state::kUnchecked);
  }
  ChecksEdited();
}

XfsNode* CVolumeWindow::SelectedFolderNode() const {
  const QModelIndex current = folderView_->currentIndex();
  if (!current.isValid()) return nullptr;
  const QModelIndex item = current.sibling(current.row(), 0);
  if (folderModel_->IsVolumeItem(item)) return volume_ ? &volume_->rootNode : nullptr;
  return folderModel_->NodeAt(item);
}

XfsNode* CVolumeWindow::SelectedRowNode() const {
  const QModelIndex current = fileView_->currentIndex();
  return current.isValid() ? fileModel_->NodeAt(current.sibling(current.row(), 0)) : nullptr;
}

bool CVolumeWindow::AskDestination(QString& destination) {
  CMySaveFileDlg dialog(this, fsKind_ == fs_kind::kFat32 || fsKind_ == fs_kind::kFat16);
  if (dialog.exec() != QDialog::Accepted) return false;
  destination = dialog.Destination();
  return true;
}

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
  if (AskDestination(destination)) SaveSelectedTo(fromList, destination);
}

void CVolumeWindow::SaveSelectedTo(bool fromList, const QString& destination) {
  XfsNode* node = fromList ? SelectedRowNode() : SelectedFolderNode();
  if (node == nullptr) {
    Error(this, kError, T("请选择文件"));
    return;
  }
  if (destination.isEmpty()) {
    Error(this, kError, T("选择保存路径"));
    return;
  }
  if (!view_ || !volume_) return;
  auto writer = std::make_shared<XfsNodeWriter>(*volume_, *view_);
  SaveJob job = MakeSaveJob(node, writer, destination.toStdString(), NodeLabel(*node));
  singleDialog_->block().SetStop(false);
  if (vellumar::SaveSelected(scheduler_, std::move(job), singleDialog_->block(), messages_) != SaveStart::kStarted) return;
  singleDialog_->Start(T("正在保存文件"));
  saveWatch_->start();
  emit busyChanged();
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
  if (!fromList && (!volume_ || folderModel_->rowCount(folderModel_->VolumeIndex()) == 0)) {
    Error(this, kError, T("没有信息"));
    return;
  }
  QString destination;
  if (AskDestination(destination)) SaveCheckedTo(fromList, destination);
}

void CVolumeWindow::SaveCheckedTo(bool fromList, const QString& destination) {
  if (destination.isEmpty()) {
    Error(this, kError, T("选择保存路径"));
    return;
  }
  if (!view_ || !volume_) return;
  std::vector<const XfsNode*> items;
  if (fromList) {
    if (fileModel_->Folder()) items = CollectCheckedList(*fileModel_->Folder());
    else {
      for (int r = 0; r < fileModel_->rowCount(); ++r) {
        const XfsNode* node = fileModel_->NodeAt(fileModel_->index(r, 0));
        if (node->CheckState() != check_state::kUnchecked) items.push_back(node);
      }
    }
  } else if (volume_->rootNode.CheckState() == check_state::kChecked) {
    items.push_back(&volume_->rootNode);
  } else if (volume_->rootNode.CheckState() == check_state::kPartlyChecked) {
    items = CollectCheckedTree(volume_->rootNode);
  }
  if (items.empty()) return;
  auto writer = std::make_shared<XfsNodeWriter>(*volume_, *view_);
  std::vector<SaveJob> jobs;
  uint64_t total = 0;
  for (const XfsNode* node : items) {
    SaveJob job = MakeSaveJob(node, writer, destination.toStdString(), NodeLabel(*node));
    job.item = reinterpret_cast<uintptr_t>(node);
    total += TotalSubtree(*node).bytes;
    jobs.push_back(std::move(job));
  }
  emit statusText(2, T("本次保存 %1 Byte").arg(total));
  batchDialog_->block().SetStop(false);
  batchDialog_->Start(T("正在保存文件"));
  const SaveStart started = vellumar::SaveChecked(
      scheduler_, std::move(jobs), SaveScheduler::kMaxBatchThreads, batchDialog_->block(), messages_,
      [this](const JobReport& report) {
        auto* node = reinterpret_cast<XfsNode*>(static_cast<uintptr_t>(report.item));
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
  saveWatch_->start();
  emit busyChanged();
}

void CVolumeWindow::WatchSaves() {
  if (!scheduler_.SingleRunning() && singleDialog_->isVisible()) {
    scheduler_.WaitSingle();
    singleDialog_->Finish();
  }
  if (!scheduler_.BatchRunning() && batchDialog_->isVisible()) {
    scheduler_.WaitBatch();
    batchDialog_->Finish();
  }
  if (!scheduler_.SingleRunning() && !scheduler_.BatchRunning()) {
    saveWatch_->stop();
    messages_.EndOperation();
    emit busyChanged();
  }
}

void CVolumeWindow::Statistics(bool fromList) {
  if (fromList) {
    const XfsNode* node = SelectedRowNode();
    emit statisticsResult(QString::fromStdString(StatisticsText(node ? TotalSubtree(*node) : SizeTotals{})));
    return;
  }
  const XfsNode* node = StatisticsNode(SelectedFolderNode());
  ++busy_.counter;
  const bool started = StartStatistics(
      [node] { return node ? TotalSubtree(*node) : SizeTotals{}; },
      [this](const SizeTotals&, const std::string& text) {
        const QString result = QString::fromStdString(text);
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

void CVolumeWindow::StopAndWait() {
  openDialog_->block().SetStop(true);
  singleDialog_->block().SetStop(true);
  batchDialog_->block().SetStop(true);
  WaitIdle();
}

void CVolumeWindow::WaitIdle() {
  // Workers wait for the dialogs on this thread, so events keep being handled meanwhile.
  while (workerRunning_ || Working()) {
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
  folderView_->setCurrentIndex(index);
  QMenu menu(this);
  if (folderModel_->IsVolumeItem(index.sibling(index.row(), 0))) {
    menu.addAction(T("扫描丢失文件     Ctrl+L"), this, [this] {
      totals_ = {};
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
  menu.exec(folderView_->viewport()->mapToGlobal(at));
}

void CVolumeWindow::ShowFileMenu(const QPoint& at) {
  const QModelIndex index = fileView_->indexAt(at);
  if (!index.isValid()) return;
  QMenu menu(this);
  menu.addAction(T("保存当前选中文件     Ctrl+Alt+R"), this, [this] { SaveSelected(true); });
  menu.addAction(T("保存打勾文件         Ctrl+S"), this, [this] { SaveChecked(true); });
  menu.addAction(T("文件大小统计         Ctrl+Alt+A"), this, [this] { Statistics(true); });
  menu.exec(fileView_->viewport()->mapToGlobal(at));
}

}  // namespace vellumar::app
