#include "app/create_region_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <optional>

#include "app/message_box.h"
#include "app/ok_cancel_row.h"
#include "app/texts.h"
#include "recover/room_test.h"

namespace vellumar::app {
namespace {

// Sectors per unit of the unit boxes' items "Sec", "GB", "MB", "KB".
constexpr double kSectorsPerUnit[] = {1, 1024.0 * 1024 * 2, 1024.0 * 2, 2};

// A field in sectors: "Sec" a whole number, the other units a decimal number whose fraction
// of a sector is cut off. nullopt for text that is no number, a negative one, or one beyond
// 2^63 sectors.
std::optional<int64_t> Sectors(const QString& text, int unit) {
  bool ok = false;
  if (unit <= 0) {
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok && value >= 0 ? std::optional<int64_t>(value) : std::nullopt;
  }
  const double value = text.trimmed().toDouble(&ok) * kSectorsPerUnit[unit];
  if (!ok || !std::isfinite(value) || value < 0 || value >= 9.2e18) return std::nullopt;
  return static_cast<int64_t>(value);
}

QComboBox* UnitBox(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->addItems({QStringLiteral("Sec"), QStringLiteral("GB"), QStringLiteral("MB"), QStringLiteral("KB")});
  box->setCurrentIndex(0);
  return box;
}

}  // namespace

CCreateRegion::CCreateRegion(QWidget* parent, const QString& diskSizeText, uint64_t diskSectors)
    : QDialog(parent), diskSectors_(diskSectors) {
  setWindowTitle(T("创建区域"));
  startEdit_ = new QLineEdit(this);
  startUnit_ = UnitBox(this);
  sizeEdit_ = new QLineEdit(this);
  sizeUnit_ = UnitBox(this);
  diskSize_ = new QLabel(diskSizeText, this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(T("开始："), this), 0, 0);
  grid->addWidget(startEdit_, 0, 1);
  grid->addWidget(startUnit_, 0, 2);
  grid->addWidget(new QLabel(T("大小："), this), 1, 0);
  grid->addWidget(sizeEdit_, 1, 1);
  grid->addWidget(sizeUnit_, 1, 2);
  grid->addWidget(new QLabel(T("硬盘大小："), this), 2, 0);
  grid->addWidget(diskSize_, 2, 1, 1, 2);
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  QHBoxLayout* buttons = OkCancelRow(this, ok, cancel);
  connect(ok, &QPushButton::clicked, this, &CCreateRegion::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
}

void CCreateRegion::accept() {
  const std::optional<int64_t> start = Sectors(startEdit_->text(), startUnit_->currentIndex());
  const std::optional<int64_t> size = Sectors(sizeEdit_->text(), sizeUnit_->currentIndex());
  if (!start || !size || *size > std::numeric_limits<int64_t>::max() - *start) {
    ShowMessage(this, MessageKind::kWarning, QString::fromUtf8(kApplicationTitle), T("数值填写错误，请改写！"));
    return;
  }
  const int64_t end = *start + *size;
  if (static_cast<uint64_t>(*start) > diskSectors_ || static_cast<uint64_t>(end) > diskSectors_) {
    ShowMessage(this, MessageKind::kWarning, QString::fromUtf8(kApplicationTitle), T("数值填写过大，请改写！"));
    return;
  }
  // The fields now say what the region is: the start in sectors, the end sector.
  startText = QString::number(*start);
  sizeText = QString::number(end);
  if (startUnit_->currentIndex() > 0) startEdit_->setText(startText);
  sizeEdit_->setText(sizeText);
  QDialog::accept();
}

}  // namespace vellumar::app
