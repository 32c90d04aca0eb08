// The workstation's own pictures, drawn in code: toolbar commands, the disk item, the splash.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace vellumar::app {

// What a toolbar picture shows.
enum class Glyph {
  kOpenImage,
  kMakeImage,
  kSearchPartitions,
  kPartitionTable,
  kFreeSpace,
  kRegion,
  kReopen,
  kRecover,
  kRecoverChecked,
  kSelectAll,
  kUnselectAll,
  kScanFiles
};

QIcon CommandIcon(Glyph glyph);
// The disk and volume items of the trees.
QIcon DiskIcon();
// Folder and file pictures of the desktop's icon theme, with the style's as fallback.
QIcon FolderIcon();
QIcon FileIcon(const QString& fileName);
// The start-up picture with the title on it.
QPixmap SplashPixmap(const QString& title);

}  // namespace vellumar::app
