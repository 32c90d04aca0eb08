// Shared by the GUI benchmarks: the workstation's real main frame (offscreen) with an image
// opened, and its first XFS volume opened in a volume window the way the operator does it.
#pragma once

#include <QEventLoop>
#include <QTreeView>

#include "app/disk_list_model.h"
#include "app/disk_list_window.h"
#include "app/main_frame.h"
#include "app/volume_window.h"

namespace vellumar::bench {

// Runs the application's own event loop until no thread of the window works.
inline void WaitUntilIdle(app::CVolumeWindow& volume) {
  QEventLoop loop;
  QObject::connect(&volume, &app::CVolumeWindow::busyChanged, &loop, [&] {
    if (!volume.Working()) loop.quit();
  });
  if (volume.Working()) loop.exec();
}

// Double-clicks the first "SGI XFS" row of the first disk and handles events until the
// volume window's open has ended; nullptr when there is no such row or no window opened.
inline app::CVolumeWindow* OpenFirstXfsVolume(app::CMainFrame& frame) {
  app::CDiskListModel& disks = *frame.DiskListWindow()->Model();
  QTreeView* diskTree = frame.DiskListWindow()->Tree();
  QModelIndex volumeRow;
  for (int r = 0; r < disks.rowCount(disks.index(0, 0)) && !volumeRow.isValid(); ++r) {
    const QModelIndex index = disks.index(r, 0, disks.index(0, 0));
    if (disks.RowAt(index)->texts[2] == QStringLiteral("SGI XFS")) volumeRow = index;
  }
  if (!volumeRow.isValid()) return nullptr;
  diskTree->setCurrentIndex(volumeRow);
  emit diskTree->doubleClicked(volumeRow);
  app::CVolumeWindow* volume = frame.ActiveVolume();
  if (volume != nullptr) WaitUntilIdle(*volume);
  return volume;
}

}  // namespace vellumar::bench
