#include "app/rebuild_table_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/texts.h"

namespace vellumar::app {

CRebuildParTable::CRebuildParTable(QWidget* parent, const std::vector<RebuildRow>& rows)
    : QDialog(parent), rows_(rows) {
  setWindowTitle(T("重建分区表"));
  list_ = new QTreeWidget(this);
  list_->setRootIsDecorated(false);
  list_->setAllColumnsShowFocus(true);
  list_->setHeaderLabels({T("系统"), T("卷标"), T("起始位置(sec)"), T("大小"), T("主/逻辑")});
  list_->header()->setDefaultAlignment(Qt::AlignCenter);
  list_->header()->setSectionResizeMode(QHeaderView::Stretch);
  for (const RebuildRow& row : rows_) {
    auto* item = new QTreeWidgetItem(
        list_, {QString::fromStdString(row.system), QString::fromStdString(row.label), QString::number(row.startSector),
                QString::fromStdString(row.size), row.logical ? T("逻辑") : T("主")});
    item->setCheckState(0, Qt::Unchecked);
    for (int c = 0; c < 5; ++c) item->setTextAlignment(c, Qt::AlignCenter);
  }
  save_ = new QPushButton(T("保存"), this);
  auto* cancel = new QPushButton(T("取消"), this);
  backup_ = new QPushButton(T("分区表备份"), this);
  connect(save_, &QPushButton::clicked, this, &CRebuildParTable::saveRequested);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(backup_, &QPushButton::clicked, this, &CRebuildParTable::backupRequested);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QLabel(T("警告：分区表重建前需备份"), this));
  buttons->addStretch();
  for (QPushButton* b : {save_, cancel, backup_}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  resize(620, 300);
}

std::vector<std::size_t> CRebuildParTable::Ticked() const {
  std::vector<std::size_t> ticked;
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    if (list_->topLevelItem(i)->checkState(0) == Qt::Checked)
      ticked.push_back(rows_[static_cast<std::size_t>(i)].partition);
  return ticked;
}

}  // namespace vellumar::app
