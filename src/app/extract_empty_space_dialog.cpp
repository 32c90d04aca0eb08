/*
 * Builds the two-way layout choice and keeps it in mode_, which the button group writes and
 * Layout() reads.
 */
#include "app/extract_empty_space_dialog.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ok_cancel_row.h"
#include "app/texts.h"

namespace vellumar::app {

CExtractEmptySpaceDlg::CExtractEmptySpaceDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(T("提取空闲空间"));
  packed_ = new QRadioButton(T("只提取空闲空间"), this);
  inPlace_ = new QRadioButton(T("空闲空间按原始分区结构大小保存"), this);
  auto* group = new QButtonGroup(this);
  group->addButton(packed_, 0);
  group->addButton(inPlace_, 1);
  packed_->setChecked(true);
  // The ids are the Mode() values. idClicked follows clicks, not setChecked, so the choice preset
  // above relies on mode_ starting at 0, the id of packed_.
  connect(group, &QButtonGroup::idClicked, this, [this](int id) { mode_ = id; });
  QHBoxLayout* buttons = OkCancelRow(this, ok_, cancel_);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(packed_);
  layout->addWidget(inPlace_);
  layout->addLayout(buttons);
}

}  // namespace vellumar::app
