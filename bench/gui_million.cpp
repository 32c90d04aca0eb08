// gui_million IMAGE [PNG]: the workstation's real windows (offscreen) on an XFS volume image with a
// large folder (bench/gui-million.sh makes 1,000,000 files in folders of 100,000). Prints, in
// seconds: the open (double-click to a filled tree), the listing of the largest folder, a jump
// to its last row (End), sorts of it by size and by name (each until painted); and, as this
// machine's limit for the same rows, one pass over the folder's nodes and a sort of their
// sizes alone; a search of the whole tree for a pattern and for deleted items only, with the
// longest time the GUI thread spent in one search slice, against one pass over every node of
// the tree. PNG: the window as the jump left it is saved there.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QCheckBox>
#include <QLineEdit>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/app_context.h"
#include "app/file_list_model.h"
#include "app/folder_tree_model.h"
#include "app/main_frame.h"
#include "app/search_hits_model.h"
#include "app/volume_search_panel.h"
#include "app/volume_window.h"
#include "browse/subtree_totals.h"
#include "gui_bench.h"

using namespace vellumar;
using namespace vellumar::app;

namespace {

// Seconds spent in work and in handling the events it left, the view painted once.
template <typename Work>
double Timed(QTreeView& view, Work work) {
  QElapsedTimer timer;
  timer.start();
  work();
  QCoreApplication::processEvents();
  view.viewport()->repaint();
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  if (argc != 2 && argc != 3) {
    std::fputs("usage: gui_million IMAGE [PNG]\n", stderr);
    return 2;
  }
  AppContext context;
  CMainFrame frame(context);
  frame.resize(1280, 760);
  frame.show();
  if (!frame.OpenImage(QString::fromLocal8Bit(argv[1]))) return 1;

  CVolumeWindow* volume = nullptr;
  const double open =
      Timed(*frame.DiskListWindow()->Tree(), [&] { volume = vellumar::bench::OpenFirstXfsVolume(frame); });
  if (volume == nullptr) {
    std::fputs("gui_million: no XFS volume opened\n", stderr);
    return 1;
  }

  // The largest folder below ".".
  CFolderTreeModel& folders = *volume->FolderModel();
  const QModelIndex dot = folders.index(0, 0, folders.VolumeIndex());
  QModelIndex largest;
  for (int r = 0; r < folders.rowCount(dot); ++r) {
    const QModelIndex item = folders.index(r, 0, dot);
    if (!largest.isValid() || folders.NodeAt(item)->children.size() > folders.NodeAt(largest)->children.size())
      largest = item;
  }
  if (!largest.isValid()) return 1;
  QTreeView& list = *volume->FileView();
  CFileListModel& rows = *volume->FileModel();
  const double listed = Timed(list, [&] { volume->FolderView()->setCurrentIndex(largest); });
  const double jump = Timed(list, [&] {
    list.setCurrentIndex(rows.index(0, 0));  // what the focus gives the list
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QCoreApplication::sendEvent(&list, &end);
  });
  if (list.currentIndex().row() != rows.rowCount() - 1) {
    std::fputs("gui_million: End did not reach the last row\n", stderr);
    return 1;
  }
  if (argc == 3 && !frame.grab().save(QString::fromLocal8Bit(argv[2]), "PNG")) return 1;
  const double bySize = Timed(list, [&] { list.sortByColumn(2, Qt::AscendingOrder); });
  const double byName = Timed(list, [&] { list.sortByColumn(0, Qt::AscendingOrder); });

  QElapsedTimer timer;
  timer.start();
  std::vector<uint64_t> sizes;
  sizes.reserve(rows.TotalChildren());
  for (const FsNode& child : rows.Folder()->children) sizes.push_back(child.size);
  const double walk = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  timer.restart();
  std::sort(sizes.begin(), sizes.end());
  const double sortKeys = static_cast<double>(timer.nsecsElapsed()) / 1e9;

  // The search, as typed and ended (the field's pause skipped), in the application's event loop.
  CVolumeSearchPanel& search = *volume->Search();
  double stall = 0;
  const auto searched = [&](const QString& pattern, bool deletedOnly) {
    QElapsedTimer clock;
    clock.start();
    search.DeletedOnlyBox()->blockSignals(true);
    search.DeletedOnlyBox()->setChecked(deletedOnly);
    search.DeletedOnlyBox()->blockSignals(false);
    search.PatternField()->setText(pattern);
    search.SearchNow();
    while (search.Searching()) {
      QElapsedTimer slice;
      slice.start();
      QCoreApplication::processEvents();
      stall = std::max(stall, static_cast<double>(slice.nsecsElapsed()) / 1e9);
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
  };
  const double find = searched(QStringLiteral("*99999*"), false);
  const int hits = search.Hits()->rowCount();
  const double findDeleted = searched(QString(), true);
  timer.restart();
  const SizeTotals all = TotalSubtree(volume->Engine()->Root());
  const double treeWalk = static_cast<double>(timer.nsecsElapsed()) / 1e9;

  std::printf(
      "files %llu\nrows %d\nopen %.3f\nlist %.3f\njump %.4f\nsort-size %.3f\nsort-name %.3f\nwalk %.4f\nsort-keys %.4f\n"
      "search %.3f\nsearch-hits %d\nsearch-deleted %.3f\nsearch-stall %.4f\ntree-walk %.4f\ntree-nodes %llu\n",
      static_cast<unsigned long long>(volume->Totals().files), rows.rowCount(), open, listed, jump, bySize, byName, walk, sortKeys,
      find, hits, findDeleted, stall, treeWalk, static_cast<unsigned long long>(all.files + all.folders));
  volume->StopAndWait();
  return 0;
}
