#include "app/save_file_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/texts.h"

namespace vellumar::app {

CMySaveFileDlg::CMySaveFileDlg(QWidget* parent, bool fatVolume) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Recover"));
  field_ = new QLineEdit(this);
  field_->setMinimumWidth(320);
  browse_ = new QPushButton(QStringLiteral(">"), this);
  browse_->setFixedWidth(32);
  fatBox_ = new QCheckBox(T("是否以FAT做参考"), this);
  fatBox_->setChecked(fatVolume);
  fatBox_->setVisible(fatVolume);
  keepBox_ = new QCheckBox(T("保留文件时间和权限"), this);
  keepBox_->setChecked(true);
  reportBox_ = new QCheckBox(T("写入恢复报告 (DFXML)"), this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(browse_, &QPushButton::clicked, this, &CMySaveFileDlg::Browse);

  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(T("输出路径:"), this), 0, 0);
  layout->addWidget(field_, 0, 1);
  layout->addWidget(browse_, 0, 2);
  layout->addWidget(fatBox_, 1, 1);
  layout->addWidget(keepBox_, 2, 1);
  layout->addWidget(reportBox_, 3, 1);
  layout->addWidget(buttons, 4, 0, 1, 3);
}

QString CMySaveFileDlg::Destination() const { return field_->text(); }
bool CMySaveFileDlg::UseFat() const { return !fatBox_->isHidden() && fatBox_->isChecked(); }
bool CMySaveFileDlg::WriteReport() const { return reportBox_->isChecked(); }
bool CMySaveFileDlg::KeepAttributes() const { return keepBox_->isChecked(); }

void CMySaveFileDlg::TakeBrowsedFolder(const QString& folder) {
  QString path = folder;
  if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  field_->setText(path);
}

void CMySaveFileDlg::Browse() {
  TakeBrowsedFolder(QFileDialog::getExistingDirectory(this, T("请选择存储路径"), field_->text()));
}

}  // namespace vellumar::app
