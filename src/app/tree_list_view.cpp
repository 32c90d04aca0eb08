#include "app/tree_list_view.h"

#include <QHeaderView>
#include <algorithm>

namespace vellumar::app {

void CTreeListView::SetColumnShares(std::vector<int> shares, int total) {
  shares_ = std::move(shares);
  total_ = total > 0 ? total : 1;
}

void CTreeListView::SetWholeValueColumns(std::vector<int> columns) { wholeColumns_ = std::move(columns); }

void CTreeListView::EnableSorting() {
  header()->setSortIndicatorClearable(true);
  header()->setSortIndicator(-1, Qt::AscendingOrder);
  setSortingEnabled(true);
}

void CTreeListView::setModel(QAbstractItemModel* model) {
  for (const QMetaObject::Connection& c : modelWatch_) disconnect(c);
  modelWatch_.clear();
  QTreeView::setModel(model);
  if (model == nullptr) return;
  // A hidden view is fitted when it is shown (and so resized).
  const auto refit = [this] {
    if (isVisible()) FitColumns();
  };
  modelWatch_.push_back(connect(model, &QAbstractItemModel::modelReset, this, refit));
  modelWatch_.push_back(connect(model, &QAbstractItemModel::layoutChanged, this, refit));
}

void CTreeListView::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  FitColumns();
}

void CTreeListView::FitColumns() {
  if (shares_.empty()) return;
  const int width = viewport()->width();
  const std::size_t n = shares_.size();
  std::vector<int> w(n);
  int used = 0;
  for (std::size_t c = 0; c + 1 < n; ++c) {
    w[c] = (2 * width * shares_[c] + total_) / (2 * total_);
    used += w[c];
  }
  w[n - 1] = std::max(0, width - used);
  // Whole-value columns get what their heading and the rows shown (a bounded number around
  // them) need; the other columns give up that room in proportion to their widths.
  std::vector<bool> whole(n, false);
  int extra = 0, rest = 0;
  for (std::size_t c = 0; c < n; ++c) {
    const int column = static_cast<int>(c);
    whole[c] = std::find(wholeColumns_.begin(), wholeColumns_.end(), column) != wholeColumns_.end();
    if (!whole[c]) {
      rest += w[c];
      continue;
    }
    const int need = std::max(sizeHintForColumn(column), header()->sectionSizeHint(column));
    if (need > w[c]) {
      extra += need - w[c];
      w[c] = need;
    }
  }
  if (extra > 0 && rest > 0) {
    const int give = std::min(extra, rest / 2);  // each keeps at least half its share
    int given = 0;
    std::size_t widest = 0;
    for (std::size_t c = 0; c < n; ++c) {
      if (whole[c]) continue;
      if (whole[widest] || w[c] > w[widest]) widest = c;
      const int part = static_cast<int>(static_cast<int64_t>(give) * w[c] / rest);
      w[c] -= part;
      given += part;
    }
    w[widest] -= give - given;  // what rounding left over
  }
  // The last column is stretched over what is left, so that rounding never makes the columns
  // wider than the view.
  for (std::size_t c = 0; c + 1 < n; ++c) setColumnWidth(static_cast<int>(c), w[c]);
}

}  // namespace vellumar::app
