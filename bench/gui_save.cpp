// gui_save IMAGE DEST: the workstation's real windows (offscreen) on an XFS volume image:
// "恢复文件" of the whole volume (the root folder selected, one item on the single-save worker)
// and "恢复选中文件" of the same tree (the root checked, a batch of one job), each into a fresh
// folder below DEST, timed from the command to the end of the save (summary handled). Prints,
// in seconds: single, batch; and the files and bytes each wrote, which must agree.
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/folder_tree_model.h"
#include "app/message_box.h"
#include "gui_bench.h"

using namespace vellumar;
using namespace vellumar::app;

namespace {

struct SaveRun {
  double seconds = 0;
  QString summary;  // the text of the save's summary box
};

template <typename Save>
SaveRun TimedSave(CVolumeWindow& volume, Save save) {
  SaveRun run;
  SetMessageBoxHook({[&run](MessageKind, const QString&, const QString& text) { run.summary = text; },
                     [](const QString&, const QString&) { return true; }});
  QElapsedTimer timer;
  timer.start();
  save();
  bench::WaitUntilIdle(volume);
  run.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  SetMessageBoxHook({});
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  if (argc != 3) {
    std::fputs("usage: gui_save IMAGE DEST\n", stderr);
    return 2;
  }
  const std::filesystem::path dest(argv[2]);
  AppContext context;
  CMainFrame frame(context);
  frame.resize(1280, 760);
  frame.show();
  if (!frame.OpenImage(QString::fromLocal8Bit(argv[1]))) return 1;
  CVolumeWindow* volume = bench::OpenFirstXfsVolume(frame);
  if (volume == nullptr) {
    std::fputs("gui_save: no XFS volume opened\n", stderr);
    return 1;
  }
  CFolderTreeModel& folders = *volume->FolderModel();
  const QModelIndex dot = folders.index(0, 0, folders.VolumeIndex());
  if (!dot.isValid()) return 1;
  volume->FolderView()->setCurrentIndex(dot);

  std::filesystem::remove_all(dest / "single");
  std::filesystem::remove_all(dest / "batch");
  const SaveRun single = TimedSave(*volume, [&] {
    volume->SaveSelectedTo(false, QString::fromStdString((dest / "single").string()));
  });
  const SaveRun batch = TimedSave(*volume, [&] {
    volume->SetAllChecked(true);
    volume->SaveCheckedTo(false, QString::fromStdString((dest / "batch").string()));
  });
  std::printf("files %llu\nsingle %.3f\nbatch %.3f\n", static_cast<unsigned long long>(volume->Totals().files),
              single.seconds, batch.seconds);
  std::fprintf(stderr, "single: %s\nbatch: %s\n", qPrintable(single.summary), qPrintable(batch.summary));
  volume->StopAndWait();
  return single.summary.section(QLatin1Char('\n'), 0, 0) == batch.summary.section(QLatin1Char('\n'), 0, 0) ? 0 : 1;
}
