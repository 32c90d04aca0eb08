// The scan-kind dialog of the lost-file scan on volumes whose engine offers several scans:
// caption "扫描丢失文件", one choice per scan in the engine's order ("扫描丢失文件" for the
// lost-file scan, "扫描删除文件", "扫描格式化文件"), "确定" and "取消".
// Nothing is chosen at first; OK without a choice does nothing.
#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "fs/fs_engine.h"

class QPushButton;
class QRadioButton;

namespace vellumar::app {

class CSearchNoFileDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CSearchNoFileDlg(std::vector<ScanKind> scans = {ScanKind::kDeleted, ScanKind::kFormatted},
                            QWidget* parent = nullptr);

  // −1 before a choice, else the index of the chosen scan.
  int Choice() const;
  // The scan of the choice; nullopt before one.
  std::optional<ScanKind> ChosenScan() const;

  // The choice of a scan; nullptr when it is not offered.
  QRadioButton* ButtonOf(ScanKind scan) const;
  QRadioButton* DeletedButton() const { return ButtonOf(ScanKind::kDeleted); }
  QRadioButton* FormattedButton() const { return ButtonOf(ScanKind::kFormatted); }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  void Confirm();

  std::vector<ScanKind> scans_;
  std::vector<QRadioButton*> buttons_;  // one per scan
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace vellumar::app
