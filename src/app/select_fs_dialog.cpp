/*
 * Asks for a file system and a region in sectors, starting with the region the caller passed. The
 * public fields take the operator's values only when accept finds both numbers valid and inside
 * the disk; after a refusal the dialog stays open and the fields are unchanged.
 */
#include "app/select_fs_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/message_box.h"
#include "app/ok_cancel_row.h"
#include "app/texts.h"
#include "recover/room_test.h"

namespace vellumar::app {

CSELECTFS::CSELECTFS(QWidget* parent, uint64_t start, uint64_t count, uint64_t diskSectors)
    : QDialog(parent), startSector(start), sectorCount(count), diskSectors_(diskSectors) {
  setWindowTitle(T("选择文件系统"));
  fileSystem_ = new QComboBox(this);
  fileSystem_->addItems({QStringLiteral("SGI XFS"), QStringLiteral("NTFS"), QStringLiteral("FAT32"),
                         QStringLiteral("FAT16"), QStringLiteral("EXT")});
  fileSystem_->setCurrentIndex(0);
  startEdit_ = new QLineEdit(QString::number(start), this);
  sizeEdit_ = new QLineEdit(QString::number(count), this);
  auto* form = new QFormLayout;
  form->addRow(T("文件系统:"), fileSystem_);
  form->addRow(T("起始扇区:"), startEdit_);
  form->addRow(T("大小:"), sizeEdit_);
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  QHBoxLayout* buttons = OkCancelRow(this, ok, cancel);
  connect(ok, &QPushButton::clicked, this, &CSELECTFS::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
}

void CSELECTFS::accept() {
  bool startOk = false;
  bool sizeOk = false;
  // Text that is empty or no whole number leaves its flag false.
  const uint64_t start = startEdit_->text().trimmed().toULongLong(&startOk);
  const uint64_t count = sizeEdit_->text().trimmed().toULongLong(&sizeOk);
  const QString title = QString::fromUtf8(kApplicationTitle);
  if (!startOk || !sizeOk) {
    ShowMessage(this, MessageKind::kWarning, title, T("数值填写错误，请改写！"));
    return;
  }
  // Testing start first keeps the subtraction from wrapping, and no sum can overflow. On a disk of
  // 1000 sectors, start 900 allows a count of 100 but not 101.
  if (start > diskSectors_ || count > diskSectors_ - start) {
    ShowMessage(this, MessageKind::kWarning, title, T("数值填写过大，请改写！"));
    return;
  }
  startSector = start;
  sectorCount = count;
  fsName = fileSystem_->currentText();
  QDialog::accept();
}

}  // namespace vellumar::app
