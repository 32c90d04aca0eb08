// The hex view of the preview: one row per 16 bytes (8 where the view is narrow) with the
// row's offset in the file and on the volume, the bytes in hex and as characters. Holes show
// as grey zeros, unreadable bytes as red "??" — never as the zeros they were filled with.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <memory>

#include "browse/preview_bytes.h"

namespace vellumar::app {

class CHexView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit CHexView(QWidget* parent = nullptr);

  void SetBytes(std::shared_ptr<const PreviewBytes> bytes);
  int BytesPerRow() const { return bytesPerRow_; }
  int Rows() const;
  // A row as the view draws it: "00000010  000000401010  48 65 …  Hello…"; the volume
  // column is "-" where no byte of the row was read from the volume.
  QString RowText(int row) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Layout;
  Layout Columns() const;
  QString VolumeColumn(uint64_t rowStart) const;
  void UpdateScrollRange();

  std::shared_ptr<const PreviewBytes> bytes_;
  int bytesPerRow_ = 16;
  int volumeDigits_ = 12;
};

}  // namespace vellumar::app
