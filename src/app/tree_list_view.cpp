#include "app/tree_list_view.h"

namespace vellumar::app {

void CTreeListView::SetColumnShares(std::vector<int> shares, int total) {
  shares_ = std::move(shares);
  total_ = total > 0 ? total : 1;
}

void CTreeListView::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  // The last share is left to the stretched last column, so that rounding never makes the
  // columns wider than the view.
  const int width = viewport()->width();
  for (std::size_t c = 0; c + 1 < shares_.size(); ++c) {
    setColumnWidth(static_cast<int>(c), (2 * width * shares_[c] + total_) / (2 * total_));
  }
}

}  // namespace vellumar::app
