// The region dialog ("创建区域"): a start and a size, each in sectors, GB, MB or KB, checked
// against the disk's size. After OK startText holds the start sector and sizeText the end
// sector (start + size, one past the last), both as decimal integers.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;

namespace vellumar::app {

class CCreateRegion : public QDialog {
  Q_OBJECT

 public:
  // diskSizeText is shown after "硬盘大小："; diskSectors is what start and end may reach.
  CCreateRegion(QWidget* parent, const QString& diskSizeText, uint64_t diskSectors);

  QString startText;
  QString sizeText;

  QLineEdit* StartEdit() const { return startEdit_; }
  QComboBox* StartUnit() const { return startUnit_; }
  QLineEdit* SizeEdit() const { return sizeEdit_; }
  QComboBox* SizeUnit() const { return sizeUnit_; }
  QLabel* DiskSizeLabel() const { return diskSize_; }

  void accept() override;

 private:
  uint64_t diskSectors_;
  QLineEdit* startEdit_;
  QComboBox* startUnit_;
  QLineEdit* sizeEdit_;
  QComboBox* sizeUnit_;
  QLabel* diskSize_;
};

}  // namespace vellumar::app
