// The destination dialog of the save commands: caption "Recover", the output folder field,
// the browse button ">", the "是否以FAT做参考" box, shown only for FAT volumes, the box that
// keeps the recovered items' times and permission bits (checked) and the box that asks for
// the recovery report (DFXML) in the output folder.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vellumar::app {

class CMySaveFileDlg : public QDialog {
  Q_OBJECT

 public:
  CMySaveFileDlg(QWidget* parent, bool fatVolume);

  QString Destination() const;
  bool UseFat() const;
  bool WriteReport() const;
  bool KeepAttributes() const;
  QLineEdit* Field() const { return field_; }
  QCheckBox* FatBox() const { return fatBox_; }
  QCheckBox* ReportBox() const { return reportBox_; }
  QCheckBox* KeepBox() const { return keepBox_; }
  QPushButton* BrowseButton() const { return browse_; }

  // The browse step with the folder the browser returned (empty: cancelled): one trailing
  // "/" is removed (the root keeps it) and the result replaces the field.
  void TakeBrowsedFolder(const QString& folder);

 private:
  void Browse();

  QLineEdit* field_;
  QPushButton* browse_;
  QCheckBox* fatBox_;
  QCheckBox* keepBox_;
  QCheckBox* reportBox_;
};

}  // namespace vellumar::app
