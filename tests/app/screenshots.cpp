// gui_screenshots IMAGE OUTDIR [FATIMAGE [SEARCHIMAGE [PREVIEWIMAGE [MAPIMAGE...]]]]: drives the workstation's real windows on IMAGE and
// saves what the screen shows as PNG files: the disk list, an opened XFS volume with its file
// list, its largest folder sorted by size at its last row, a progress dialog and the
// destination dialog; with FATIMAGE (a FAT volume) also the scan-kind dialog and the volume
// after the deleted-files scan, its root folder listed; with SEARCHIMAGE (a disk whose table
// is lost) the search's parameter and result dialogs, the disk list with the volumes found,
// the region dialog and the file-system choice; with PREVIEWIMAGE (an XFS volume holding
// photo.jpg and data.bin) the preview pane with the photo and with hex, and a search on the
// sample volume; the main window in English and in Chinese; then the disk map over all of
// these disks and the MAPIMAGEs, alone and in the disk list. Run under an X server
// (scripts/gui-screenshots.sh).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QTreeView>
#include <cstdio>

#include "app/app_context.h"
#include "app/create_region_dialog.h"
#include "app/disk_list_window.h"
#include "app/disk_map_widget.h"
#include "app/extract_empty_space_dialog.h"
#include "app/file_list_model.h"
#include "app/folder_tree_model.h"
#include "app/image_dialog.h"
#include "app/main_frame.h"
#include "app/partition_search_command.h"
#include "app/partition_search_info_dialog.h"
#include "app/preview_pane.h"
#include "app/progress_dialog.h"
#include "app/save_file_dialog.h"
#include "app/scan_kind_dialog.h"
#include "app/search_hits_model.h"
#include "app/search_disk_part_dialog.h"
#include "app/select_fs_dialog.h"
#include "app/texts.h"
#include "app/volume_search_panel.h"
#include "app/volume_window.h"
#include "browse/node_text.h"

using namespace vellumar::app;

namespace {

void Settle(int milliseconds = 400) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Save(QWidget& window, const QString& file) {
  Settle();
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(window.winId());
  const bool ok = shot.save(file, "PNG");
  std::printf("%s %s\n", ok ? "saved" : "FAILED", file.toLocal8Bit().constData());
  return ok;
}

// The FAT volume of image: opened with Ctrl+N, the scan-kind dialog, the deleted-files scan
// and "根目录" listed.
bool SaveFatVolume(CMainFrame& frame, const QString& image, const QString& out) {
  frame.Tabs()->setCurrentIndex(0);
  if (!frame.OpenImage(image)) return false;
  CDiskListModel& disks = *frame.DiskListWindow()->Model();
  const QModelIndex disk = disks.index(disks.rowCount() - 1, 0);
  frame.DiskListWindow()->Tree()->setCurrentIndex(disks.index(0, 0, disk));
  frame.Action(kNewDocument)->trigger();
  CVolumeWindow* volume = frame.ActiveVolume();
  if (volume == nullptr) return false;

  CSearchNoFileDlg choice({vellumar::ScanKind::kDeleted, vellumar::ScanKind::kFormatted}, &frame);
  choice.DeletedButton()->setChecked(true);
  choice.show();
  bool ok = Save(choice, out + QStringLiteral("/scan-kind.png"));
  choice.close();

  volume->StartScan(vellumar::ScanKind::kDeleted);
  volume->WaitIdle();
  // "根目录" listed: live and deleted entries side by side, the deleted folders open.
  CFolderTreeModel* tree = volume->FolderModel();
  const QModelIndex root = tree->index(0, 0, tree->VolumeIndex());
  for (int r = 0; r < tree->rowCount(root); ++r) {
    const QModelIndex folder = tree->index(r, 0, root);
    if (tree->NodeAt(folder)->IsDeleted()) volume->FolderView()->expand(folder);
  }
  volume->FolderView()->setCurrentIndex(root);
  ok = Save(frame, out + QStringLiteral("/fat-volume.png")) && ok;
  volume->StopAndWait();
  return ok;
}

// The geometry search of image (255 heads, cylinders): its dialogs, the volumes it found in
// the disk list, then the region dialog and the file-system choice on that disk.
bool SaveSearch(CMainFrame& frame, const QString& image, const QString& out) {
  frame.Tabs()->setCurrentIndex(0);
  if (!frame.OpenImage(image)) return false;
  CDiskListModel& disks = *frame.DiskListWindow()->Model();
  const DiskRow* disk = disks.RowAt(disks.index(disks.rowCount() - 1, 0));
  vellumar::DiskInfo& record = *disk->disk;
  CSearchDiskPart parameters(&frame, record.tracksPerCylinder);
  parameters.show();
  bool ok = Save(parameters, out + QStringLiteral("/search-parameters.png"));
  parameters.close();

  CPartitionSearchCommand& search = *frame.PartitionSearch();
  search.StartGeometry(record, parameters.Unit(), parameters.Heads());
  while (search.Running()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // The dialog closed at the search's end; its rows stay.
  CPartiTionSearchInfo& results = *search.ResultDialog();
  results.show();
  ok = Save(results, out + QStringLiteral("/search-results.png")) && ok;
  results.close();
  ok = Save(frame, out + QStringLiteral("/search-found.png")) && ok;

  CCreateRegion region(&frame, QStringLiteral("%1 Sectors").arg(record.sizeBytes / 512), record.sizeBytes / 512);
  region.StartEdit()->setText(QStringLiteral("192843"));
  region.SizeEdit()->setText(QStringLiteral("39.2"));
  region.SizeUnit()->setCurrentIndex(2);
  region.show();
  ok = Save(region, out + QStringLiteral("/region.png")) && ok;
  region.close();
  CSELECTFS choice(&frame, 192843, 80256, record.sizeBytes / 512);
  choice.show();
  ok = Save(choice, out + QStringLiteral("/region-file-system.png")) && ok;
  choice.close();
  return ok;
}

// The XFS volume of the last disk opened by a double-click, its open ended.
CVolumeWindow* OpenLastXfs(CMainFrame& frame) {
  frame.Tabs()->setCurrentIndex(0);
  CDiskListModel& disks = *frame.DiskListWindow()->Model();
  QTreeView* tree = frame.DiskListWindow()->Tree();
  const QModelIndex disk = disks.index(disks.rowCount() - 1, 0);
  for (int r = 0; r < disks.rowCount(disk); ++r) {
    const QModelIndex index = disks.index(r, 0, disk);
    if (disks.RowAt(index)->texts[2] != QStringLiteral("SGI XFS")) continue;
    tree->setCurrentIndex(index);
    emit tree->doubleClicked(index);
    CVolumeWindow* volume = frame.ActiveVolume();
    if (volume) volume->WaitIdle();
    return volume;
  }
  return nullptr;
}

// Selects the row named name of the listed folder and waits for its preview.
void PreviewRow(CVolumeWindow& volume, const char* name) {
  CFileListModel& list = *volume.FileModel();
  for (int r = 0; r < list.rowCount(); ++r) {
    const QModelIndex row = list.index(r, 0);
    if (vellumar::DisplayName(*list.NodeAt(row)) != name) continue;
    volume.FileView()->setCurrentIndex(row);
    QElapsedTimer timer;
    timer.start();
    while (volume.Preview()->Reading() && timer.elapsed() < 10000) Settle(50);
  }
}

// The preview pane with the photo and with the hex of data.bin on image; a search on the
// sample volume's window.
bool SavePreview(CMainFrame& frame, CVolumeWindow& sample, const QString& image, const QString& out) {
  if (!frame.OpenImage(image)) return false;
  CVolumeWindow* volume = OpenLastXfs(frame);
  if (volume == nullptr) return false;
  PreviewRow(*volume, "photo.jpg");
  bool ok = Save(frame, out + QStringLiteral("/preview-picture.png"));
  PreviewRow(*volume, "data.bin");
  ok = Save(frame, out + QStringLiteral("/preview-hex.png")) && ok;
  volume->StopAndWait();

  frame.Tabs()->setCurrentWidget(&sample);
  CVolumeSearchPanel& search = *sample.Search();
  search.PatternField()->setText(QStringLiteral("*.txt"));
  search.SearchNow();
  while (search.Searching()) Settle(20);
  search.HitsView()->setCurrentIndex(search.Hits()->index(0, 0));
  while (sample.Preview()->Reading()) Settle(20);
  return Save(frame, out + QStringLiteral("/search.png")) && ok;
}

// The disk map over every disk opened so far and the further images: the map alone, whole,
// and the disk list with a found volume selected on it.
bool SaveDiskMap(CMainFrame& frame, const QStringList& images, const QString& out) {
  frame.Tabs()->setCurrentIndex(0);
  for (const QString& image : images)
    if (!frame.OpenImage(image)) return false;
  CDiskListWindow& list = *frame.DiskListWindow();
  CDiskMapWidget& map = *list.Map();
  // The first volume the search found (on the search fixture) selected.
  CDiskListModel& disks = *list.Model();
  const DiskRow* chosen = nullptr;
  for (int d = 0; d < disks.rowCount() && chosen == nullptr; ++d)
    for (const auto& volume : disks.RowAt(disks.index(d, 0))->children)
      if (chosen == nullptr && volume->partition && volume->partition->foundBySearch != 0) chosen = volume.get();
  list.Tree()->setCurrentIndex(disks.IndexOf(chosen));
  Settle();
  const bool ok = map.grab().save(out + QStringLiteral("/disk-map.png"), "PNG");
  std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(out + QStringLiteral("/disk-map.png")));
  return Save(frame, out + QStringLiteral("/disk-list-map.png")) && ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  SetLanguage(vellumar::i18n::Language::kChinese);
  if (argc < 3) {
    std::fputs("usage: gui_screenshots IMAGE OUTDIR [FATIMAGE [SEARCHIMAGE [PREVIEWIMAGE [MAPIMAGE...]]]]\n", stderr);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(out);
  AppContext context;
  CMainFrame frame(context);
  frame.resize(1280, 760);
  frame.show();
  frame.move(0, 0);
  if (!frame.OpenImage(QString::fromLocal8Bit(argv[1]))) return 1;
  bool ok = Save(frame, out + QStringLiteral("/disk-list.png"));

  // The XFS volume: double-click its row, wait for the open, list a folder.
  CDiskListModel& disks = *frame.DiskListWindow()->Model();
  QTreeView* tree = frame.DiskListWindow()->Tree();
  CVolumeWindow* volume = nullptr;
  for (int r = 0; r < disks.rowCount(disks.index(0, 0)) && !volume; ++r) {
    const QModelIndex index = disks.index(r, 0, disks.index(0, 0));
    if (disks.RowAt(index)->texts[2] != QStringLiteral("SGI XFS")) continue;
    tree->setCurrentIndex(index);
    emit tree->doubleClicked(index);
    volume = frame.ActiveVolume();
  }
  if (volume == nullptr) return 1;
  volume->WaitIdle();
  Settle();
  ok = Save(frame, out + QStringLiteral("/volume.png")) && ok;
  // The main window in either language, switched at once as the View menu's choice does it.
  SetLanguage(vellumar::i18n::Language::kEnglish);
  ok = Save(frame, out + QStringLiteral("/main-window-en.png")) && ok;
  SetLanguage(vellumar::i18n::Language::kChinese);
  ok = Save(frame, out + QStringLiteral("/main-window-zh.png")) && ok;

  // The largest folder, sorted by size (largest first) and scrolled to its last row by End.
  CFolderTreeModel& folders = *volume->FolderModel();
  const QModelIndex dot = folders.index(0, 0, folders.VolumeIndex());
  QModelIndex largest;
  for (int r = 0; r < folders.rowCount(dot); ++r) {
    const QModelIndex item = folders.index(r, 0, dot);
    if (!largest.isValid() || folders.NodeAt(item)->children.size() > folders.NodeAt(largest)->children.size())
      largest = item;
  }
  if (largest.isValid()) {
    volume->FolderView()->setCurrentIndex(largest);
    QTreeView* list = volume->FileView();
    list->sortByColumn(2, Qt::DescendingOrder);
    list->setCurrentIndex(list->model()->index(0, 0));  // what the focus gives the list
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &end);
    ok = Save(frame, out + QStringLiteral("/volume-last-row.png")) && ok;
    list->sortByColumn(-1, Qt::AscendingOrder);
  }

  // A progress dialog as an operation shows it.
  CProgressDlg progress(&frame);
  progress.Start(QStringLiteral("展开分区文件"));
  progress.Begin(100, 1);
  for (int i = 0; i < 43; ++i) progress.Advance();
  ok = Save(progress, out + QStringLiteral("/progress.png")) && ok;
  progress.Finish();

  CMySaveFileDlg destination(&frame, false);
  destination.Field()->setText(QStringLiteral("/srv/recovered"));
  destination.show();
  ok = Save(destination, out + QStringLiteral("/destination.png")) && ok;
  destination.close();

  // The imaging dialog with the XFS partition as its source, to a file.
  frame.Tabs()->setCurrentIndex(0);
  const QModelIndex firstDisk = disks.index(0, 0);
  for (int r = 0; r < disks.rowCount(firstDisk); ++r) {
    const DiskRow* row = disks.RowAt(disks.index(r, 0, firstDisk));
    if (row->texts[2] == QStringLiteral("SGI XFS")) frame.CreateImage(row);
  }
  if (CImgDlg* imaging = frame.ImagingDialog()) {
    imaging->ToFileButton()->click();
    imaging->PathField()->setText(QStringLiteral("/srv/images/xfs-partition.img"));
    ok = Save(*imaging, out + QStringLiteral("/imaging.png")) && ok;
    imaging->close();
  } else {
    ok = false;
  }
  CExtractEmptySpaceDlg layout(&frame);
  layout.show();
  ok = Save(layout, out + QStringLiteral("/free-space-layout.png")) && ok;
  layout.close();

  volume->StopAndWait();
  if (argc >= 4) ok = SaveFatVolume(frame, QString::fromLocal8Bit(argv[3]), out) && ok;
  if (argc >= 5) ok = SaveSearch(frame, QString::fromLocal8Bit(argv[4]), out) && ok;
  if (argc >= 6) ok = SavePreview(frame, *volume, QString::fromLocal8Bit(argv[5]), out) && ok;
  QStringList mapImages;
  for (int i = 6; i < argc; ++i) mapImages << QString::fromLocal8Bit(argv[i]);
  if (argc >= 5) ok = SaveDiskMap(frame, mapImages, out) && ok;
  return ok ? 0 : 1;
}
