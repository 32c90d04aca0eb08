#include "app/tree_list_view.h"

#include <QHeaderView>

namespace vellumar::app {

void CTreeListView::SetColumnShares(std::vector<int> shares, int total) {
  shares_ = std::move(shares);
  total_ = total > 0 ? total : 1;
  // The shares fill the width; a stretched last column would push it wider.
  if (!shares_.empty()) header()->setStretchLastSection(false);
}

void CTreeListView::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  const int width = viewport()->width();
  for (std::size_t c = 0; c < shares_.size(); ++c) {
    setColumnWidth(static_cast<int>(c), (2 * width * shares_[c] + total_) / (2 * total_));
  }
}

}  // namespace vellumar::app
