/*
 * Shows the disk list's model as a one-column pop-up tree: ShowBelow refills that model before
 * each showing, and Pick turns the chosen index into its row, hides the tree and emits the row.
 */
#include "app/disk_picker_popup.h"

#include <QHeaderView>
#include <QLineEdit>

#include "app/disk_list_model.h"

namespace vellumar::app {

CDiskPickerPopup::CDiskPickerPopup(DiskList& disks, QWidget* parent) : QTreeView(parent) {
  setWindowFlags(Qt::Popup);
  model_ = new CDiskListModel(disks, this);
  setModel(model_);
  header()->hide();
  for (int c = 1; c < model_->columnCount(); ++c) setColumnHidden(c, true);
  connect(this, &QTreeView::doubleClicked, this, &CDiskPickerPopup::Pick);
}

void CDiskPickerPopup::ShowBelow(QLineEdit* field) {
  // Comes before expandAll, which opens only the items present at that moment.
  model_->Refill();
  expandAll();
  resize(std::max(field->width(), 260), 220);
  move(field->mapToGlobal(QPoint(0, field->height())));
  show();
  setFocus();
}

void CDiskPickerPopup::Pick(const QModelIndex& index) {
  const DiskRow* row = model_->RowAt(index);
  if (row == nullptr) return;
  hide();
  emit picked(row);
}

}  // namespace vellumar::app
