// The parameters of the geometry search ("扫描丢失磁盘分区"): the head count, from the usual
// counts or the disk's own, and the step unit (cylinder, head or sector).
#pragma once

#include <QDialog>
#include <cstdint>

#include "tools/partition_search.h"

class QComboBox;
class QRadioButton;

namespace vellumar::app {

class CSearchDiskPart : public QDialog {
  Q_OBJECT

 public:
  // tracksPerCylinder: the disk's head count, selected on opening (added when not listed).
  CSearchDiskPart(QWidget* parent, uint32_t tracksPerCylinder);

  // After OK: the head count of the selected item and the unit chosen.
  uint32_t Heads() const;
  SearchUnit Unit() const;

  QComboBox* HeadsBox() const { return heads_; }
  QRadioButton* UnitButton(SearchUnit unit) const { return units_[static_cast<int>(unit)]; }

 private:
  QComboBox* heads_;
  QRadioButton* units_[3];
};

}  // namespace vellumar::app
