/*
 * Ties the disk list, the volume windows and the disk tools together in one tabbed window. Tab 0
 * is the disk list and the tabs after it hold volumes, so ActiveVolume decides from the current
 * tab which commands apply. Menus and toolbar share the actions kept in actions_, all owned by
 * commands_, so a change of language can throw them away and build them again. Volumes and tools
 * read the listed disks on their own time, so whatever adds, removes or analyses disks first
 * checks that nothing is still working on them.
 */
#include "app/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QActionGroup>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTextStream>
#include <QToolBar>
#include <QUrl>
#include <algorithm>

#include "app/disk_list_window.h"
#include "app/free_space_extraction.h"
#include "app/icons.h"
#include "app/image_dialog.h"
#include "app/message_box.h"
#include "app/partition_search_command.h"
#include "app/partition_table_command.h"
#include "app/region_command.h"
#include "app/texts.h"
#include "app/volume_window.h"
#include "browse/statistics.h"
#include "fs/fs_kind.h"
#include "recover/room_test.h"

namespace vellumar::app {
namespace {

const QString kAppTitle = QString::fromUtf8(kApplicationTitle);

// A volume window's tab title with what holds the volume: a group's name, else the file name
// of the image or device (fullPath: its whole path).
QString QualifiedTitle(const CVolumeWindow& window, bool fullPath) {
  const DiskInfo& disk = window.Disk();
  const QString path = QString::fromStdString(disk.devicePath);
  // For a volume P of /data/a.img the title is "P (a.img)", or "P (/data/a.img)" with the full
  // path. A group has no single file to name, so its row text stands in.
  const QString holder = IsGroup(disk) ? DiskRowText(disk) : fullPath ? path : QFileInfo(path).fileName();
  return window.VolumeName() + QStringLiteral(" (") + holder + QStringLiteral(")");
}

// Engine messages of the frame's own commands, shown at once.
class FrameMessages : public Messages {
 public:
  explicit FrameMessages(QWidget* owner) : owner_(owner) {}
  void Show(MessageKind kind, const MessageText& title, const MessageText& text) override {
    ShowMessage(owner_, kind, T(title), T(text));
  }

 private:
  QWidget* owner_;
};

}  // namespace

// The file holds x on its first line and y on its second: "120" and "80" give the point 120, 80. A
// missing line or one that is not a number counts as 0, as does a file that cannot be opened.
QPoint ReadWindowPosition(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {0, 0};
  QTextStream in(&file);
  const int x = in.readLine().trimmed().toInt();
  const int y = in.readLine().trimmed().toInt();
  return {x, y};
}

// The order counts: the tabs and status panes come first, then the tools that the connections
// below name, then the menus, whose actions the toolbar takes over. UpdateCommands needs all of
// it.
CMainFrame::CMainFrame(AppContext& context, QWidget* parent)
    : QMainWindow(parent), context_(context), commands_(new QObject(this)) {
  setWindowTitle(kFrameTitle);
  setMinimumSize(500, 300);
  tabs_ = new QTabWidget(this);
  tabs_->setDocumentMode(true);
  tabs_->setTabsClosable(true);
  tabs_->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  setCentralWidget(tabs_);
  // Added first, so it keeps index 0; loops over volume windows start at 1 for that reason.
  diskList_ = new CDiskListWindow(context_, tabs_);
  tabs_->addTab(diskList_, QStringLiteral("VellumarForXfs"));
  // Tab 0 cannot be closed.
  tabs_->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
  tabs_->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);

  panes_[0] = new QLabel(T("就绪"), this);
  panes_[1] = new QLabel(this);
  panes_[2] = new QLabel(this);
  statusBar()->addWidget(panes_[0], 1);
  statusBar()->addPermanentWidget(panes_[1]);
  statusBar()->addPermanentWidget(panes_[2]);

  freeSpace_ = new CFreeSpaceExtraction(context_, this);
  partitionTable_ = new CPartitionTableCommand(context_, this);
  search_ = new CPartitionSearchCommand(context_, this);
  regions_ = new CRegionCommand(context_, this);
  BuildMenus();
  BuildToolBar();

  connect(tabs_, &QTabWidget::currentChanged, this, &CMainFrame::UpdateCommands);
  // Index 0 is left out although its close button is gone, so the disk list cannot be closed by
  // this signal.
  connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int index) {
    if (index > 0) CloseVolumeWindow(qobject_cast<CVolumeWindow*>(tabs_->widget(index)));
  });
  connect(tabs_->tabBar(), &QTabBar::customContextMenuRequested, this, &CMainFrame::ShowTabMenu);
  connect(diskList_, &CDiskListWindow::volumeDoubleClicked, this,
          [this](const DiskRow* row) { OpenVolumeRow(*row, true); });
  connect(diskList_, &CDiskListWindow::closeImageRequested, this, &CMainFrame::CloseImage);
  connect(diskList_, &CDiskListWindow::imageRequested, this, &CMainFrame::CreateImage);
  connect(diskList_, &CDiskListWindow::freeSpaceRequested, freeSpace_, &CFreeSpaceExtraction::Command);
  connect(diskList_, &CDiskListWindow::partitionTableRequested, partitionTable_, &CPartitionTableCommand::Command);
  connect(partitionTable_, &CPartitionTableCommand::diskWritten, this, &CMainFrame::DiskWritten);
  connect(diskList_, &CDiskListWindow::searchRequested, search_, &CPartitionSearchCommand::GeometryCommand);
  connect(diskList_, &CDiskListWindow::partitionScanRequested, search_, &CPartitionSearchCommand::PartitionScanCommand);
  connect(diskList_, &CDiskListWindow::regionRequested, this, &CMainFrame::CreateRegion);
  connect(search_, &CPartitionSearchCommand::searchEnded, this, &CMainFrame::SearchEnded);
  // The disk list's tab was added before currentChanged was connected, so the first state of the
  // commands has to be set by hand.
  UpdateCommands();
}

CMainFrame::~CMainFrame() {
  // The tools read the disks through the shared context and may have threads running; they end
  // before anything they could report to is taken apart.
  StopTools();
  // The volume windows go first, while the frame they report to is whole.
  for (int i = tabs_->count() - 1; i > 0; --i) {
    auto* w = qobject_cast<CVolumeWindow*>(tabs_->widget(i));
    if (w == nullptr) continue;
    // Disconnected first, so that what the window still emits while it stops no longer reaches the
    // frame's slots. The loop runs from the last tab down, because a deleted page shifts the
    // indexes after it.
    w->disconnect(this);
    w->StopAndWait();
    delete w;
  }
}

// Makes the action for one command and files it under its id, where UpdateCommands and the toolbar
// find it. The key sits on a second action added to the frame itself, so it works for commands
// that appear in no menu.
QAction* CMainFrame::AddCommand(Command id, const QString& text, const QString& key, bool enabled) {
  auto* action = new QAction(text, commands_);
  action->setEnabled(enabled);
  action->setData(static_cast<int>(id));
  if (!key.isEmpty()) {
    // The key is part of the menu text already; a hidden action carries it.
    auto* shortcut = new QAction(commands_);
    shortcut->setShortcut(QKeySequence(key));
    shortcut->setShortcutContext(Qt::WindowShortcut);
    // The helper action stays enabled all the time, so the state of the real one is tested here;
    // without this the key would fire a greyed command.
    connect(shortcut, &QAction::triggered, action, [action] {
      if (action->isEnabled()) action->trigger();
    });
    addAction(shortcut);
  }
  actions_[id] = action;
  return action;
}

// Runs again after each change of language, so it must build everything from nothing and rely on
// no earlier action or menu. All actions are made before the first menu, as the toolbar needs them
// by id, including those without a menu entry.
void CMainFrame::BuildMenus() {
  QAction* open = AddCommand(kOpenImage, T("打开镜像文件     Ctrl+O"), QStringLiteral("Ctrl+O"));
  QAction* exit = AddCommand(kExit, T("关闭             Ctrl+F4"), QStringLiteral("Ctrl+F4"));
  QAction* region = AddCommand(kCreateRegion, T("创建区域          Ctrl+Alt+C"), QStringLiteral("Ctrl+Alt+C"));
  QAction* image = AddCommand(kCreateImage, T("创建镜像文件      Ctrl+Alt+J"), QStringLiteral("Ctrl+Alt+J"));
  QAction* search = AddCommand(kSearchPartitions, T("扫描丢失分区      Ctrl+Alt+P"), QStringLiteral("Ctrl+Alt+P"));
  QAction* scanDisk = AddCommand(kScanDisk, QStringLiteral("&Scan Disk(parition)"), QStringLiteral("Ctrl+Alt+S"));
  // On the toolbar and its key only: the text is the button's label.
  QAction* partitionTable = AddCommand(kPartitionTable, T("分区表操作"), QStringLiteral("Ctrl+Alt+O"));
  QAction* freeSpace = AddCommand(kFreeSpace, QStringLiteral("&Get Free Room"), QStringLiteral("Ctrl+Alt+G"));
  QAction* reopen = AddCommand(kReopen, T("重新打开磁盘   Ctrl+Alt+D "), QStringLiteral("Ctrl+Alt+D"));
  QAction* closePart = AddCommand(kClosePartition, T("关闭分区       Ctrl+Shift+C"), QStringLiteral("Ctrl+Shift+C"));
  QAction* recover = AddCommand(kRecover, T("恢复文件       Ctrl+Alt+R"), QStringLiteral("Ctrl+Alt+R"));
  QAction* recoverChecked = AddCommand(kRecoverChecked, T("恢复选中文件   Ctrl+S"), QStringLiteral("Ctrl+S"));
  QAction* statistics = AddCommand(kStatistics, T("文件大小统计   Ctrl+Alt+A"), QStringLiteral("Ctrl+Alt+A"));
  QAction* selectAll = AddCommand(kSelectAll, T("全部选择         F5"), QStringLiteral("F5"));
  QAction* unselectAll = AddCommand(kUnselectAll, T("取消全部选择     F4"), QStringLiteral("F4"));
  QAction* scan = AddCommand(kScanFiles, T("扫描丢失文件     CTrl+L"), QStringLiteral("Ctrl+L"));
  QAction* help = AddCommand(kHelp, T("帮助     F1"), QStringLiteral("F1"));
  QAction* about = AddCommand(kAbout, T("关于     Ctrl+A"), QStringLiteral("Ctrl+A"));
  // Has no text and stands in no menu or toolbar: it is reached by its key alone.
  QAction* newDocument = AddCommand(kNewDocument, QString(), QStringLiteral("Ctrl+N"));

  QMenu* file = menuBar()->addMenu(T("文件(&F)"));
  file->addAction(open);
  file->addSeparator();
  file->addAction(exit);
  QMenu* tools = menuBar()->addMenu(T("工具(&T)"));
  tools->addAction(region);
  tools->addAction(image);
  tools->addAction(search);
  tools->addAction(scanDisk);
  tools->addAction(freeSpace);
  // Present only while a volume window is active.
  volumeMenu_ = menuBar()->addMenu(T("恢复(&R)"));
  for (QAction* a : {reopen, closePart, recover, recoverChecked, statistics, selectAll, unselectAll, scan})
    volumeMenu_->addAction(a);
  BuildLanguageMenu();
  QMenu* helpMenu = menuBar()->addMenu(T("帮助(&H)"));
  helpMenu->addAction(help);
  helpMenu->addAction(about);

  connect(open, &QAction::triggered, this, [this] {
    if (ActiveVolume() != nullptr) return;  // only while the disk list is active
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Any file opens by its content; the second filter shows the image formats' usual names.
    dialog.setNameFilters(
        {QStringLiteral("Img files(*.img)"),
         QStringLiteral("Disk images(*.img *.raw *.dd *.E01 *.Ex01 *.vhd *.vhdx *.vmdk *.qcow2 *.qcow)"),
         QStringLiteral("All files(*)")});
    dialog.setDefaultSuffix(QStringLiteral("img"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      OpenImage(dialog.selectedFiles().front());
  });
  connect(exit, &QAction::triggered, this, &QWidget::close);
  // Takes the row selected in the disk list even while a volume tab is in front; the free space
  // command does the same.
  connect(image, &QAction::triggered, this, [this] { CreateImage(diskList_->Selected()); });
  // UpdateCommands does not grey this command on a volume tab, so the handler tests the tab
  // itself; the search, disk scan and partition table commands do likewise.
  connect(region, &QAction::triggered, this, [this] {
    if (ActiveVolume() == nullptr) CreateRegion(diskList_->Selected());
  });
  connect(search, &QAction::triggered, this, [this] {
    if (ActiveVolume() == nullptr) search_->GeometryCommand(diskList_->Selected());
  });
  connect(scanDisk, &QAction::triggered, this, [this] {
    if (ActiveVolume() == nullptr) search_->DiskScanCommand(diskList_->Selected());
  });
  connect(freeSpace, &QAction::triggered, this, [this] { freeSpace_->Command(diskList_->Selected()); });
  connect(partitionTable, &QAction::triggered, this, [this] {
    if (ActiveVolume() == nullptr) partitionTable_->Command(diskList_->Selected());
  });
  // The volume commands test for a window again at the moment they run, as ActiveVolume is null on
  // the disk list.
  connect(reopen, &QAction::triggered, this, [this] {
    if (auto* w = ActiveVolume()) w->Reopen();
  });
  // ActiveVolume may give null here; CloseVolumeWindow accepts that and does nothing.
  connect(closePart, &QAction::triggered, this, [this] { CloseVolumeWindow(ActiveVolume()); });
  connect(recover, &QAction::triggered, this, [this] {
    if (auto* w = ActiveVolume()) w->SaveSelected(false);
  });
  connect(recoverChecked, &QAction::triggered, this, [this] {
    if (auto* w = ActiveVolume()) w->SaveChecked(false);
  });
  connect(statistics, &QAction::triggered, this, [this] {
    if (auto* w = ActiveVolume()) w->Statistics(false);
  });
  connect(selectAll, &QAction::triggered, this, [this] {
    if (auto* w = ActiveVolume()) w->SetAllChecked(true);
  });
  connect(unselectAll, &QAction::triggered, this, [this] {
    if (auto* w = ActiveVolume()) w->SetAllChecked(false);
  });
  connect(scan, &QAction::triggered, this, [this] {
    if (auto* w = ActiveVolume()) w->ScanLostFiles();
  });
  connect(help, &QAction::triggered, this, &CMainFrame::Help);
  connect(about, &QAction::triggered, this, &CMainFrame::About);
  connect(newDocument, &QAction::triggered, this, [this] {
    if (ActiveVolume() != nullptr) return;
    // Passing false skips the tests of a double-click: a second window on the same volume is
    // allowed, and so are file systems other than XFS.
    if (const DiskRow* row = diskList_->Selected(); row && row->IsVolume()) OpenVolumeRow(*row, false);
  });
}

void CMainFrame::BuildLanguageMenu() {
  QMenu* view = menuBar()->addMenu(T("视图(&V)"));
  QMenu* languages = view->addMenu(T("语言(&L)"));
  // Owned by commands_, so the group goes with the old commands when the menus are built again. It
  // also keeps just one language ticked.
  auto* group = new QActionGroup(commands_);
  // Each language by its own name.
  const std::pair<i18n::Language, QString> choices[] = {{i18n::Language::kChinese, QStringLiteral("中文")},
                                                        {i18n::Language::kEnglish, QStringLiteral("English")}};
  for (const auto& [language, name] : choices) {
    QAction* action = languages->addAction(name);
    action->setCheckable(true);
    action->setChecked(language == CurrentLanguage());
    group->addAction(action);
    // The name is captured through an initialiser because it comes from a structured binding.
    connect(action, &QAction::triggered, this, [this, language = language] { ChooseLanguage(language); });
  }
}

// The choice is remembered even when it is the language already shown, while the costly rebuild is
// asked for only on a real change.
void CMainFrame::ChooseLanguage(i18n::Language language) {
  RememberLanguage(language);
  if (language != CurrentLanguage()) SetLanguage(language);
}

// The base class handles the event first; the rebuild then follows from the event and not from the
// menu, so it does not matter who switched the language.
void CMainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) Retranslate();
}

void CMainFrame::Retranslate() {
  // The old commands go once control returns to the event loop: the language action that
  // asked for the switch may still be delivering its signal.
  for (QAction* a : actions())
    if (a->parent() == commands_) removeAction(a);
  // Deletes the actions and their key helpers in one go, as both have commands_ as parent. The new
  // owner must be in place before BuildMenus makes the next set.
  commands_->deleteLater();
  commands_ = new QObject(this);
  // Emptied so that no id leads to an action about to be deleted; BuildMenus fills it again.
  actions_.clear();
  // Qt discards the old menu bar together with its menus, and BuildMenus sets volumeMenu_ to the
  // new one.
  setMenuBar(new QMenuBar(this));
  // Collected before the new toolbar exists. Since deleteLater leaves the old bars among the
  // children for a while, the loop below needs this list to tell old from new.
  const QList<QToolBar*> old = findChildren<QToolBar*>(Qt::FindDirectChildrenOnly);
  for (QToolBar* bar : old) {
    removeToolBar(bar);
    bar->deleteLater();
  }
  BuildMenus();
  BuildToolBar();
  for (QToolBar* bar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
    if (!old.contains(bar)) bar->setVisible(isVisible());
  // Fresh actions start from their default state, so they are matched to the current tab here.
  UpdateCommands();
  panes_[0]->setText(T("就绪"));
  // The views ask their models for the headings again.
  for (QTreeView* view : findChildren<QTreeView*>()) {
    // Announcing changed headings instead of resetting the model leaves the rows, and with them
    // the selection and the open branches, alone. A model without columns is passed over, since
    // the last index would be -1.
    QAbstractItemModel* model = view->model();
    if (model != nullptr && model->columnCount() > 0)
      emit model->headerDataChanged(Qt::Horizontal, 0, model->columnCount() - 1);
    view->viewport()->update();
  }
}

// Has to follow BuildMenus: actions_.at throws for an id that has no action yet.
void CMainFrame::BuildToolBar() {
  QToolBar* bar = addToolBar(QStringLiteral("toolbar"));
  bar->setMovable(false);
  bar->setIconSize(QSize(48, 48));
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  const std::pair<Command, Glyph> buttons[] = {{kOpenImage, Glyph::kOpenImage},
                                               {kCreateImage, Glyph::kMakeImage},
                                               {kSearchPartitions, Glyph::kSearchPartitions},
                                               {kPartitionTable, Glyph::kPartitionTable},
                                               {kFreeSpace, Glyph::kFreeSpace},
                                               {kCreateRegion, Glyph::kRegion},
                                               {kReopen, Glyph::kReopen},
                                               {kRecover, Glyph::kRecover},
                                               {kRecoverChecked, Glyph::kRecoverChecked},
                                               {kSelectAll, Glyph::kSelectAll},
                                               {kUnselectAll, Glyph::kUnselectAll},
                                               {kScanFiles, Glyph::kScanFiles}};
  for (const auto& [id, glyph] : buttons) {
    QAction* action = actions_.at(id);
    action->setIcon(CommandIcon(glyph));
    // The button shows the menu text without its key.
    const QString label = action->text().section(QStringLiteral("  "), 0, 0).remove(QLatin1Char('&')).trimmed();
    // Cut at the first double space, "打开镜像文件     Ctrl+O" gives "打开镜像文件", and "&Get Free Room"
    // loses its ampersand. The icon text is set apart from the text, so the menu entry keeps its
    // key.
    action->setIconText(label);
    action->setToolTip(label);
    bar->addAction(action);
  }
}

// Null while the disk list is in front or there is no current tab; callers take null to mean that
// no volume command applies.
CVolumeWindow* CMainFrame::ActiveVolume() const {
  return tabs_->currentIndex() > 0 ? qobject_cast<CVolumeWindow*>(tabs_->currentWidget()) : nullptr;
}

QString CMainFrame::StatusPane(int pane) const { return pane >= 0 && pane < 3 ? panes_[pane]->text() : QString(); }

// Called whenever the current tab, the set of windows or a window's busy state changes. Commands
// not named here keep the state they were made with, and their handlers do their own tests.
void CMainFrame::UpdateCommands() {
  CVolumeWindow* volume = ActiveVolume();
  const bool lostScan = volume && volume->OffersLostScan();
  volumeMenu_->menuAction()->setVisible(volume != nullptr);
  actions_.at(kOpenImage)->setEnabled(volume == nullptr);
  for (Command id : {kReopen, kClosePartition, kRecover, kRecoverChecked, kStatistics, kSelectAll, kUnselectAll})
    actions_.at(id)->setEnabled(volume != nullptr);
  actions_.at(kScanFiles)->setEnabled(lostScan);
  // Pane 1 shows the totals of one volume at a time, so it is set again when another volume comes
  // to the front.
  if (volume) panes_[1]->setText(TotalsText(volume->Totals()));
}

bool CMainFrame::OpenImage(const QString& path) {
  // A new disk may join a group whose volume a disk tool reads.
  if (ToolRunning()) return false;
  // The box shows why an image could not be opened, so a false result needs no further message
  // from the caller.
  FrameMessages messages(this);
  if (!OpenImageFile(path.toStdString(), context_.disks, messages, context_.analysis)) return false;
  diskList_->Refill();
  return true;
}

// Returns the new window, or null when none was opened. A double-click is the strict way in: it
// refuses a volume already open, asks for a missing file system and goes on with XFS only. Without
// it the row opens as it is.
CVolumeWindow* CMainFrame::OpenVolumeRow(const DiskRow& row, bool doubleClick) {
  if (!row.IsVolume()) return nullptr;
  // Made of the parent's text and two texts of the row. It is compared with the keys of the open
  // windows to tell whether a volume is open already.
  const QString key = row.parent->texts[0] + row.texts[0] + row.texts[3];
  if (doubleClick) {
    for (int i = 1; i < tabs_->count(); ++i) {
      auto* w = qobject_cast<CVolumeWindow*>(tabs_->widget(i));
      if (w && w->Key() == key) {
        ShowMessage(this, MessageKind::kInformation, kAppTitle, T("此分区已打开！"));
        return nullptr;
      }
    }
    // A volume nobody recognised gets its file system from the operator first.
    if (row.partition && row.texts[2].isEmpty()) {
      // Choosing a file system changes a partition record, which must not happen while the search
      // holds the disks.
      if (search_->Refused()) return nullptr;
      QString chosen;
      if (!regions_->ChooseFileSystem(row, &chosen)) return nullptr;
      // The records are noted before Refill rebuilds the rows; afterwards the row is looked up
      // through them, and the old reference is not used again.
      DiskInfo* disk = row.disk;
      PartitionInfo* partition = row.partition;
      diskList_->Refill();
      diskList_->Select(disk, partition);
      const DiskRow* typed = diskList_->Model()->FindRecord(disk, partition);
      // The choice stays recorded for other file systems too, but only XFS goes on to a window.
      // The second call repeats the tests with the new row.
      if (typed == nullptr || chosen != QStringLiteral("SGI XFS")) return nullptr;
      return OpenVolumeRow(*typed, true);
    }
    // A double-click opens recognised XFS volumes only; FAT and NTFS open with Ctrl+N.
    const FsKind recognised = row.partition ? row.partition->fsKind : row.logicalVolume->fsKind;
    if (recognised != FsKind::kXfs) return nullptr;
  }
  auto* window = new CVolumeWindow(context_, *row.disk, row.partition, row.logicalVolume, row.texts[0], key, tabs_);
  // Pane 1 belongs to the volume in front, so a window in the background may not write there. The
  // other panes take text from any window.
  connect(window, &CVolumeWindow::statusText, this, [this, window](int pane, const QString& text) {
    if (pane == 1 && window != ActiveVolume()) return;
    if (pane >= 0 && pane < 3) panes_[pane]->setText(text);
  });
  connect(window, &CVolumeWindow::statisticsResult, this, &CMainFrame::ShowStatistics);
  connect(window, &CVolumeWindow::batchJobEnded, this, [this] {
    if (auto* w = ActiveVolume()) w->SetAllChecked(false);
  });
  connect(window, &CVolumeWindow::busyChanged, this, &CMainFrame::UpdateCommands);
  // Volumes of the same name: every such tab names what holds its volume.
  QString title = row.texts[0];
  for (int i = 1; i < tabs_->count(); ++i) {
    auto* other = qobject_cast<CVolumeWindow*>(tabs_->widget(i));
    if (other == nullptr || other->VolumeName() != row.texts[0]) continue;
    // With /x/a.img and /y/a.img the short titles are equal, so both tabs show the whole path;
    // a.img and b.img are told apart by their file names. The new window is not among the tabs
    // yet, so it is not compared with itself.
    const bool fullPath = QualifiedTitle(*other, false) == QualifiedTitle(*window, false);
    tabs_->setTabText(i, QualifiedTitle(*other, fullPath));
    title = QualifiedTitle(*window, fullPath);
  }
  const int tab = tabs_->addTab(window, title);
  // Brought to the front before Open, as totals that Open reports for pane 1 are dropped unless
  // the window is the active one.
  tabs_->setCurrentIndex(tab);
  window->Open();
  UpdateCommands();
  return window;
}

// Refuses with false when there is no window or it is still working, since deleting it would pull
// the volume from under its job.
bool CMainFrame::CloseVolumeWindow(CVolumeWindow* window) {
  if (window == nullptr || window->Working()) return false;
  // removeTab takes the page out of the tabs without deleting it, so the delete is needed as well.
  tabs_->removeTab(tabs_->indexOf(window));
  delete window;
  UpdateCommands();
  return true;
}

void CMainFrame::ShowTabMenu(const QPoint& at) {
  const int index = tabs_->tabBar()->tabAt(at);
  // A right click beside the tabs gives -1, and no menu opens.
  if (index < 0) return;
  tabs_->setCurrentIndex(index);
  auto* window = qobject_cast<CVolumeWindow*>(tabs_->widget(index));
  QMenu menu(this);
  QAction* close = menu.addAction(T("关闭"));
  // The disk list is no CVolumeWindow, so window is null on tab 0 and the entry is greyed.
  close->setEnabled(window != nullptr && !window->Working());
  connect(close, &QAction::triggered, this, [this, window] { CloseVolumeWindow(window); });
  menu.exec(tabs_->tabBar()->mapToGlobal(at));
}

// There is one imaging dialog at a time. While it copies, a new request is turned down; when it is
// open but idle, it is used again with the new source.
void CMainFrame::CreateImage(const DiskRow* selected) {
  if (selected == nullptr) {
    ShowMessage(this, MessageKind::kError, QStringLiteral("error"), T("请选择源文件"));
    return;
  }
  if (imaging_ && imaging_->Running()) {
    ShowMessage(this, MessageKind::kInformation, QStringLiteral("waiting"), T("等待当前操作完成！"));
    return;
  }
  if (!imaging_) {
    imaging_ = new CImgDlg(context_, this);
    // The dialog deletes itself once closed, so imaging_ must be tested before each use.
    imaging_->setAttribute(Qt::WA_DeleteOnClose);
  }
  // Set on each request, so a dialog already open takes over the row chosen now.
  imaging_->SetSource(DiskRowPath(*selected));
  imaging_->show();
  imaging_->raise();
  imaging_->activateWindow();
}

CImgDlg* CMainFrame::ImagingDialog() const { return imaging_.data(); }

// Tells the user to wait as well as answering, so a caller only has to return.
bool CMainFrame::ToolRunning() {
  if ((imaging_ && imaging_->Running()) || freeSpace_->Running() || search_->Running()) {
    ShowMessage(this, MessageKind::kInformation, QStringLiteral("waiting"), T("等待当前操作完成！"));
    return true;
  }
  return false;
}

// Each call returns when its tool has ended, and running one after the other leaves no tool thread
// behind.
void CMainFrame::StopTools() {
  if (imaging_) imaging_->StopAndWait();
  freeSpace_->StopAndWait();
  search_->StopAndWait();
}

void CMainFrame::CreateRegion(const DiskRow* selected) {
  // The search extends the disks' partitions when it ends: nothing else may meanwhile.
  if (search_->Refused()) return;
  // The disk is noted before Refill, after which the selected row may no longer be used.
  const DiskInfo* disk = selected ? selected->disk : nullptr;
  if (const PartitionInfo* region = regions_->Command(selected)) {
    diskList_->Refill();
    diskList_->Select(disk, region);
  }
}

// The partitions found become visible through Refill; the selection then goes back to the disk
// that was searched.
void CMainFrame::SearchEnded(DiskInfo* disk, int found) {
  diskList_->Refill();
  diskList_->Select(disk);
  panes_[0]->setText(T("扫描结束：找到 %1 个分区").arg(found));
}

// Reads the partitions of a disk again after its table was written, but only when nothing depends
// on the present ones. In the cases below it leaves the list as it is, without a message.
void CMainFrame::DiskWritten(const QString& devicePath) {
  DiskInfo* disk = context_.disks.Find(
      [&](const DiskInfo& d) { return d.kind == disk_kind::kDisk && d.devicePath == devicePath.toStdString(); });
  // A disk that belongs to a group is left alone, and so is one with a partition that carries a
  // pvUuid, because volumes beyond this disk may be built on them.
  if (disk == nullptr || !disk->memberId.empty() || !disk->groupId.empty()) return;
  if (std::any_of(disk->partitions.begin(), disk->partitions.end(), [](const PartitionInfo& p) { return !p.pvUuid.empty(); }))
    return;
  // Tests the same tools as ToolRunning but stays silent, as this is no command the user gave.
  if ((imaging_ && imaging_->Running()) || freeSpace_->Running() || search_->Running()) return;
  for (int i = 1; i < tabs_->count(); ++i) {
    auto* w = qobject_cast<CVolumeWindow*>(tabs_->widget(i));
    // An open window refers to this disk and its partitions, which a new analysis would replace.
    if (w && &w->Disk() == disk) return;
  }
  const BlockDevice* device = context_.pool.Get(disk->devicePath);
  if (device == nullptr) return;
  AnalyseAgain(*disk, *device, context_.disks, context_.analysis);
  diskList_->Refill();
  diskList_->Select(disk);
}

void CMainFrame::CloseImage(DiskInfo* disk) {
  // The disk tools read the listed disks: none goes while one runs.
  if (ToolRunning()) return;
  // The image's volume windows read it: they close first, and the image stays while one works.
  std::vector<CVolumeWindow*> windows;
  // The windows are collected first and closed afterwards: one busy window then stops the whole
  // command before anything is closed, and the tab indexes do not shift during the search.
  for (int i = 1; i < tabs_->count(); ++i) {
    auto* w = qobject_cast<CVolumeWindow*>(tabs_->widget(i));
    if (w && &w->Disk() == disk) {
      if (w->Working()) {
        ShowMessage(this, MessageKind::kInformation, QStringLiteral("waiting"), T("等待当前操作完成！"));
        return;
      }
      windows.push_back(w);
    }
  }
  for (CVolumeWindow* w : windows) CloseVolumeWindow(w);
  // Comes after the windows have gone, as they hold a reference to this disk.
  context_.disks.Remove(disk);
  diskList_->Refill();
}

void CMainFrame::ShowStatistics(const QString& text) {
  panes_[2]->setText(text);
  ShowMessage(this, MessageKind::kInformation, T("文件统计"), text);
}

// Looks beside the program first, then in the installed share directory, then in the path fixed at
// build time, and takes the first file that exists. canonicalFilePath removes the ".." of the
// second place. An empty result means there is no document.
QString CMainFrame::HelpDocument() {
  const QString dir = QCoreApplication::applicationDirPath();
  // The document of the language shown: index.html in English, index.zh_CN.html in Chinese.
  const QString name = CurrentLanguage() == i18n::Language::kChinese ? QStringLiteral("/index.zh_CN.html")
                                                                     : QStringLiteral("/index.html");
  for (const QString& candidate : {dir + QStringLiteral("/help") + name,
                                   dir + QStringLiteral("/../share/vellumar/help") + name,
                                   QStringLiteral(VELLUMAR_HELP_SOURCE) + name}) {
    if (QFileInfo::exists(candidate)) return QFileInfo(candidate).canonicalFilePath();
  }
  return {};
}

void CMainFrame::Help() {
  const QString document = HelpDocument();
  // Without a document the command does nothing.
  if (!document.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(document));
}

void CMainFrame::About() {
  QMessageBox::about(this, T("关于 ") + kFrameTitle,
                     kFrameTitle + QStringLiteral("\n") + T(kApplicationTitle) + QStringLiteral("\nVersion 0.1.0"));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Asked before anything is stopped, so a refusal leaves running work untouched.
  if (!AskOkCancel(this, kAppTitle, T("您真的要退出程序吗?"))) {
    event->ignore();
    return;
  }
  // Every operation is stopped, and the window goes once its threads have ended.
  for (int i = 1; i < tabs_->count(); ++i) {
    // The windows are stopped but stay in their tabs; the destructor deletes them.
    if (auto* w = qobject_cast<CVolumeWindow*>(tabs_->widget(i))) w->StopAndWait();
  }
  // Comes after the volume windows have stopped and before the tools, so that no statistics work
  // is left when the event is accepted.
  WaitForStatistics();
  StopTools();
  event->accept();
}

}  // namespace vellumar::app
