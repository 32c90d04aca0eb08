// The pop-up tree of the imaging dialog's disk fields: every disk of the list by its text, its
// volumes below it. A double-click picks a row and closes the pop-up.
#pragma once

#include <QTreeView>

#include "core/disk_list.h"

class QLineEdit;

namespace vellumar::app {

class CDiskListModel;
struct DiskRow;

class CDiskPickerPopup : public QTreeView {
  Q_OBJECT

 public:
  CDiskPickerPopup(DiskList& disks, QWidget* parent);

  // Lists the disks as they stand and shows the tree below field.
  void ShowBelow(QLineEdit* field);
  CDiskListModel* Model() const { return model_; }
  // What a double-click on the row does.
  void Pick(const QModelIndex& index);

 signals:
  void picked(const DiskRow* row);

 private:
  CDiskListModel* model_;
};

}  // namespace vellumar::app
