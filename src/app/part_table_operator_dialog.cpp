/*
 * Offers three exclusive radio buttons and records the clicked one in chosen_, which the caller
 * reads through Chosen() once the dialog has closed.
 */
#include "app/part_table_operator_dialog.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ok_cancel_row.h"
#include "app/texts.h"

namespace vellumar::app {

CPartTableOperator::CPartTableOperator(QWidget* parent) : QDialog(parent) {
  setWindowTitle(T("分区表操作"));
  auto* group = new QButtonGroup(this);
  auto* layout = new QVBoxLayout(this);
  // The order must follow Choice: the index serves as place in buttons_ and as group id, so
  // clicking the third button stores 2, kRebuild.
  const char* texts[] = {"分区表备份", "分区表恢复", "分区表重建"};
  for (int i = 0; i < 3; ++i) {
    buttons_[i] = new QRadioButton(T(texts[i]), this);
    group->addButton(buttons_[i], i);
    layout->addWidget(buttons_[i]);
  }
  // Sent for clicks only; checking a button from code leaves chosen_ unchanged.
  connect(group, &QButtonGroup::idClicked, this, [this](int id) { chosen_ = static_cast<Choice>(id); });
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  QHBoxLayout* row = OkCancelRow(this, ok, cancel);
  // Accepts without a click on a choice too, so callers must expect kNone.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addLayout(row);
}

}  // namespace vellumar::app
