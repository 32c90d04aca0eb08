// The main window: the tabbed child windows (tab 0 the disk list), the menus, the toolbar with
// the commands in their order, the status bar with three panes, and the command handlers.
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <map>

#include "app/app_context.h"
#include "i18n/catalogue.h"

class QAction;
class QLabel;
class QMenu;
class QTabWidget;

namespace vellumar::app {

class CDiskListWindow;
class CFreeSpaceExtraction;
class CPartitionSearchCommand;
class CPartitionTableCommand;
class CRegionCommand;
class CImgDlg;
class CVolumeWindow;
struct DiskRow;

inline const QString kFrameTitle = QStringLiteral("Vellumar For XFS");

// The window position of "syspos.txt": line 1 x, line 2 y; a line that does not parse reads
// as 0, a missing file as (0, 0).
QPoint ReadWindowPosition(const QString& path);

// Commands by the ids the system has always given them.
enum Command : int {
  kOpenImage = 32792,
  kExit = 32908,
  kCreateRegion = 32867,
  kCreateImage = 32803,
  kSearchPartitions = 32876,
  kScanDisk = 32805,
  kPartitionTable = 32858,
  kFreeSpace = 32806,
  kReopen = 32822,
  kClosePartition = 32912,
  kRecover = 32854,
  kRecoverChecked = 32855,
  kStatistics = 32879,
  kSelectAll = 32828,
  kUnselectAll = 32830,
  kScanFiles = 32874,
  kHelp = 32808,
  kAbout = 57664,
  kNewDocument = 57600
};

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(AppContext& context, QWidget* parent = nullptr);
  ~CMainFrame() override;

  CDiskListWindow* DiskListWindow() const { return diskList_; }
  QTabWidget* Tabs() const { return tabs_; }
  // The active volume window, or nullptr while the disk list is active.
  CVolumeWindow* ActiveVolume() const;
  QAction* Action(Command id) const { return actions_.at(id); }
  QString StatusPane(int pane) const;

  // Opens an image file and lists it (what the open-file dialog hands on).
  bool OpenImage(const QString& path);
  // Opens a window for a volume row; doubleClick adds the tests of the double-click (only a
  // recognised XFS, never twice). Returns the window, or nullptr.
  CVolumeWindow* OpenVolumeRow(const DiskRow& row, bool doubleClick);
  // Closes a volume window unless it is working; false when it stays.
  bool CloseVolumeWindow(CVolumeWindow* window);
  // 32803 and the disk list's imaging commands: the imaging dialog with the row as its
  // source ("请选择源文件" without one, "等待当前操作完成！" while a copy runs).
  void CreateImage(const DiskRow* selected);
  // The imaging dialog while it is open, or nullptr.
  CImgDlg* ImagingDialog() const;
  CFreeSpaceExtraction* FreeSpace() const { return freeSpace_; }
  CPartitionTableCommand* PartitionTable() const { return partitionTable_; }
  CPartitionSearchCommand* PartitionSearch() const { return search_; }
  CRegionCommand* Regions() const { return regions_; }
  // "创建区域" on a disk row: the region made is listed and selected.
  void CreateRegion(const DiskRow* selected);
  // The help document: beside the executable, else where it was installed or built from.
  static QString HelpDocument();
  // "视图" → language: the texts switch at once and the choice is kept for the next start.
  void ChooseLanguage(i18n::Language language);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QAction* AddCommand(Command id, const QString& text, const QString& key, bool enabled = true);
  void BuildMenus();
  void BuildLanguageMenu();
  // The menus, toolbar and keys made anew in the language now installed.
  void Retranslate();
  void BuildToolBar();
  void UpdateCommands();
  void ShowTabMenu(const QPoint& at);
  void CloseImage(DiskInfo* disk);
  void ShowStatistics(const QString& text);
  void SearchEnded(DiskInfo* disk, int found);
  // A partition table was written: the disk's partitions are read again and listed, unless a
  // volume window or a disk tool reads the disk or it belongs to a group.
  void DiskWritten(const QString& devicePath);
  // True (with the busy message shown) while a disk tool reads the disks.
  bool ToolRunning();
  void StopTools();
  void Help();
  void About();

  AppContext& context_;
  QTabWidget* tabs_;
  CDiskListWindow* diskList_;
  QObject* commands_;  // owns the actions of the menus, the toolbar and the keys
  std::map<int, QAction*> actions_;
  QMenu* volumeMenu_ = nullptr;
  QPointer<CImgDlg> imaging_;
  CFreeSpaceExtraction* freeSpace_;
  CPartitionTableCommand* partitionTable_;
  CPartitionSearchCommand* search_;
  CRegionCommand* regions_;
  QLabel* panes_[3] = {};
};

}  // namespace vellumar::app
