#include "app/search_disk_part_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ok_cancel_row.h"
#include "app/texts.h"

namespace vellumar::app {

CSearchDiskPart::CSearchDiskPart(QWidget* parent, uint32_t tracksPerCylinder) : QDialog(parent) {
  setWindowTitle(T("扫描丢失磁盘分区"));
  heads_ = new QComboBox(this);
  for (const char* count : {"255", "240", "128", "64", "32", "16"}) heads_->addItem(QString::fromLatin1(count));
  const QString own = QString::number(tracksPerCylinder);
  int selected = heads_->findText(own);
  if (selected < 0) {
    heads_->addItem(own);
    selected = heads_->count() - 1;
  }
  heads_->setCurrentIndex(selected);

  auto* group = new QButtonGroup(this);
  auto* unitRow = new QHBoxLayout;
  const char* names[] = {"柱面", "磁头", "扇区"};
  for (int i = 0; i < 3; ++i) {
    units_[i] = new QRadioButton(T(names[i]), this);
    group->addButton(units_[i], i);
    unitRow->addWidget(units_[i]);
  }
  units_[0]->setChecked(true);

  auto* form = new QFormLayout;
  form->addRow(T("磁头数:"), heads_);
  form->addRow(unitRow);
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  QHBoxLayout* buttons = OkCancelRow(this, ok, cancel);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
}

uint32_t CSearchDiskPart::Heads() const { return heads_->currentText().toUInt(); }

SearchUnit CSearchDiskPart::Unit() const {
  for (int i = 0; i < 3; ++i)
    if (units_[i]->isChecked()) return static_cast<SearchUnit>(i);
  return SearchUnit::kCylinder;
}

}  // namespace vellumar::app
