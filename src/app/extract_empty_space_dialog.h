// The layout choice of the free-space extraction (caption "提取空闲空间"): "只提取空闲空间"
// (the free clusters back to back, chosen at first) or "空闲空间按原始分区结构大小保存" (each
// free cluster at its own byte of the volume), "确定" and "取消".
#pragma once

#include <QDialog>

#include "tools/freespace_extract.h"

class QPushButton;
class QRadioButton;

namespace vellumar::app {

class CExtractEmptySpaceDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CExtractEmptySpaceDlg(QWidget* parent = nullptr);

  // 0 free space only, 1 at its place in a volume-sized file.
  int Mode() const { return mode_; }
  FreeSpaceLayout Layout() const { return mode_ == 0 ? FreeSpaceLayout::kPacked : FreeSpaceLayout::kInPlace; }

  QRadioButton* PackedButton() const { return packed_; }
  QRadioButton* InPlaceButton() const { return inPlace_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  int mode_ = 0;
  QRadioButton* packed_;
  QRadioButton* inPlace_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace vellumar::app
