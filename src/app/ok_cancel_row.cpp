/*
 * Builds a button row for dialogs: both buttons are children of the dialog, and OK is handed back
 * unconnected for the caller to wire.
 */
#include "app/ok_cancel_row.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include "app/texts.h"

namespace vellumar::app {

QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel) {
  ok = new QPushButton(T("确定"), dialog);
  cancel = new QPushButton(T("取消"), dialog);
  ok->setDefault(true);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // Has no parent until the caller adds it to a layout.
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

}  // namespace vellumar::app
