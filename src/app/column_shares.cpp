/*
 * Sets column widths from the viewport's width on each resize its event filter sees; the
 * constructor only installs the filter.
 */
#include "app/column_shares.h"

#include <QEvent>
#include <QTreeView>

namespace vellumar::app {

CColumnShares::CColumnShares(QTreeView* view, std::vector<int> shares, int total)
    : QObject(view), view_(view), shares_(std::move(shares)), total_(total) {
  view_->viewport()->installEventFilter(this);
}

void CColumnShares::Apply() {
  const int width = view_->viewport()->width();
  for (std::size_t c = 0; c < shares_.size(); ++c) {
    // Doubling and adding total_ rounds to nearest in integers: width 100, share 2 of 3 gives 403
    // / 6 = 67.
    view_->setColumnWidth(static_cast<int>(c), (2 * width * shares_[c] + total_) / (2 * total_));
  }
}

bool CColumnShares::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_->viewport() && event->type() == QEvent::Resize) Apply();
  return QObject::eventFilter(watched, event);
}

}  // namespace vellumar::app
