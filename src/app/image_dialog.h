// The imaging dialog (caption "镜像"): a disk or one of its volumes copied sector by sector
// onto a disk ("到磁盘") or into an image file ("到文件", with its ddrescue map beside it) on a
// worker thread. It shows the progress in 1 MiB blocks, the sectors copied, and lists every
// unreadable sector as the copy meets it; "停止" (or closing the dialog) stops the copy.
#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

#include "app/app_context.h"
#include "tools/imaging_copy.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTimer;
class QTreeView;

namespace vellumar::app {

class CDiskListModel;
class CDiskPickerPopup;

class CImgDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CImgDlg(AppContext& context, QWidget* parent = nullptr);
  ~CImgDlg() override;

  // The source field set to the path of a disk-list row (DiskRowPath), its length filled.
  void SetSource(const QString& path);
  // "开始": the checks of the fields, the warning before a disk is overwritten, then the copy.
  void Start();
  bool Running() const { return running_; }
  // Sets the stop flag and waits, handling events, until the copy has ended.
  void StopAndWait();

  QRadioButton* ToDiskButton() const { return toDisk_; }
  QRadioButton* ToFileButton() const { return toFile_; }
  QLineEdit* SourceField() const { return source_; }
  QLineEdit* SourceStartField() const { return sourceStart_; }
  QLineEdit* LengthField() const { return length_; }
  QLineEdit* TargetField() const { return target_; }
  QLineEdit* TargetStartField() const { return targetStart_; }
  QLineEdit* PathField() const { return path_; }
  QPushButton* BrowseButton() const { return browse_; }
  QPushButton* StartButton() const { return start_; }
  QPushButton* StopButton() const { return stop_; }
  QProgressBar* Bar() const { return bar_; }
  QLabel* SectorsDone() const { return sectorsDone_; }
  QTreeView* BadSectorView() const { return badView_; }
  QStandardItemModel* BadSectors() const { return badSectors_; }
  CDiskPickerPopup* Picker() const { return picker_; }
  // The field the pop-up fills; a right click on the source or target field sets it.
  void OpenPicker(QLineEdit* field);

 signals:
  // The copy ended; the dialog has shown what it had to say.
  void copyEnded(const vellumar::ImagingResult& result);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  struct Run;

  void SetMode(bool toDisk);
  void FillLength();
  void Browse();
  void ShowProgress();
  void AddBadSectors();
  void CopyEnded(const ImagingResult& result, uint64_t sectorsPastTheDevice);
  void SetInputsEnabled(bool enabled);
  bool Error(const QString& text);

  AppContext& context_;
  CDiskListModel* rows_;
  CDiskPickerPopup* picker_;
  QLineEdit* pickerField_ = nullptr;
  QRadioButton* toDisk_;
  QRadioButton* toFile_;
  QLineEdit* source_;
  QLineEdit* sourceStart_;
  QLineEdit* length_;
  QLineEdit* target_;
  QLineEdit* targetStart_;
  QLineEdit* path_;
  QPushButton* browse_;
  QProgressBar* bar_;
  QLabel* sectorsDone_;
  QTreeView* badView_;
  QStandardItemModel* badSectors_;
  QPushButton* start_;
  QPushButton* stop_;
  QTimer* poll_;

  std::shared_ptr<Run> run_;
  std::jthread worker_;
  std::atomic<bool> running_{false};
};

}  // namespace vellumar::app
