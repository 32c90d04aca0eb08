// The file-system choice of a region whose first sector names none ("选择文件系统"): the file
// system, and the region's start and size in sectors, which the operator may correct.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QComboBox;
class QLineEdit;

namespace vellumar::app {

class CSELECTFS : public QDialog {
  Q_OBJECT

 public:
  // The edits show startSector and sectorCount; OK refuses a region beyond diskSectors.
  CSELECTFS(QWidget* parent, uint64_t startSector, uint64_t sectorCount, uint64_t diskSectors);

  // After OK: the chosen item's text ("SGI XFS", "NTFS", "FAT32", "FAT16", "EXT") and the edits.
  QString fsName;
  uint64_t startSector;
  uint64_t sectorCount;

  QComboBox* FileSystemBox() const { return fileSystem_; }
  QLineEdit* StartEdit() const { return startEdit_; }
  QLineEdit* SizeEdit() const { return sizeEdit_; }

  void accept() override;

 private:
  uint64_t diskSectors_;
  QComboBox* fileSystem_;
  QLineEdit* startEdit_;
  QLineEdit* sizeEdit_;
};

}  // namespace vellumar::app
