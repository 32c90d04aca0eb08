// The chooser of the partition-table tools ("分区表操作"): backup, restore or rebuild, none
// chosen at first.
#pragma once

#include <QDialog>

class QRadioButton;

namespace vellumar::app {

class CPartTableOperator : public QDialog {
  Q_OBJECT

 public:
  enum Choice : int { kNone = -1, kBackup = 0, kRestore = 1, kRebuild = 2 };

  explicit CPartTableOperator(QWidget* parent);
  Choice Chosen() const { return chosen_; }
  QRadioButton* Button(Choice choice) const { return buttons_[choice]; }

 private:
  QRadioButton* buttons_[3];
  Choice chosen_ = kNone;
};

}  // namespace vellumar::app
