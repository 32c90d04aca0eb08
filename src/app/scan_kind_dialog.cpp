#include "app/scan_kind_dialog.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ok_cancel_row.h"
#include "app/texts.h"

namespace vellumar::app {

namespace {

QString ScanText(ScanKind scan) {
  switch (scan) {
    case ScanKind::kDeleted: return T("扫描删除文件");
    case ScanKind::kFormatted: return T("扫描格式化文件");
    default: return T("扫描丢失文件");
  }
}

}  // namespace

CSearchNoFileDlg::CSearchNoFileDlg(std::vector<ScanKind> scans, QWidget* parent)
    : QDialog(parent), scans_(std::move(scans)) {
  setWindowTitle(T("扫描丢失文件"));
  auto* group = new QButtonGroup(this);
  for (const ScanKind scan : scans_) {
    buttons_.push_back(new QRadioButton(ScanText(scan), this));
    group->addButton(buttons_.back());
  }
  QHBoxLayout* buttons = OkCancelRow(this, ok_, cancel_);
  connect(ok_, &QPushButton::clicked, this, &CSearchNoFileDlg::Confirm);
  auto* layout = new QVBoxLayout(this);
  for (QRadioButton* button : buttons_) layout->addWidget(button);
  layout->addLayout(buttons);
}

int CSearchNoFileDlg::Choice() const {
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (buttons_[i]->isChecked()) return static_cast<int>(i);
  }
  return -1;
}

std::optional<ScanKind> CSearchNoFileDlg::ChosenScan() const {
  const int choice = Choice();
  if (choice < 0) return std::nullopt;
  return scans_[static_cast<std::size_t>(choice)];
}

QRadioButton* CSearchNoFileDlg::ButtonOf(ScanKind scan) const {
  for (std::size_t i = 0; i < scans_.size(); ++i) {
    if (scans_[i] == scan) return buttons_[i];
  }
  return nullptr;
}

void CSearchNoFileDlg::Confirm() {
  if (Choice() >= 0) accept();
}

}  // namespace vellumar::app
