// The "确定" and "取消" buttons of the small choice dialogs, right-aligned in a row: OK is the
// default button, Cancel rejects the dialog; what OK does is the dialog's own.
#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace vellumar::app {

QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel);

}  // namespace vellumar::app
