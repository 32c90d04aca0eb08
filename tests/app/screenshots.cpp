// gui_screenshots IMAGE OUTDIR: drives the workstation's real windows on IMAGE and saves what
// the screen shows as PNG files: the disk list, an opened XFS volume with its file list, a
// progress dialog and the destination dialog. Run under an X server (scripts/gui-screenshots.sh).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QTreeView>
#include <cstdio>

#include "app/app_context.h"
#include "app/disk_list_window.h"
#include "app/folder_tree_model.h"
#include "app/main_frame.h"
#include "app/progress_dialog.h"
#include "app/save_file_dialog.h"
#include "app/volume_window.h"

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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fputs("usage: gui_screenshots IMAGE OUTDIR\n", stderr);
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

  volume->StopAndWait();
  return ok ? 0 : 1;
}
