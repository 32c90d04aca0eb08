// The tree-list view of both panes: a tree (or list) with columns, check boxes, pictures and
// text colours from its model, whose columns keep fixed shares of its width on a resize.
#pragma once

#include <QTreeView>
#include <vector>

namespace vellumar::app {

class CTreeListView : public QTreeView {
  Q_OBJECT

 public:
  using QTreeView::QTreeView;

  // Column c gets shares[c] / total of the width, rounded to the nearest pixel, at every
  // resize; the last of them is the stretched last column and takes what is left.
  void SetColumnShares(std::vector<int> shares, int total);
  // These columns are never narrower than their heading and the values of the rows shown,
  // so that a value is always shown whole; the check runs again when the model is reset or
  // sorted.
  void SetWholeValueColumns(std::vector<int> columns);
  // A click on a heading sorts by that column, ascending, then descending, then back to the
  // model's own order; the heading shows the direction. Starts in the model's own order.
  void EnableSorting();

  void setModel(QAbstractItemModel* model) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitColumns();

  std::vector<int> shares_;
  int total_ = 1;
  std::vector<int> wholeColumns_;
  std::vector<QMetaObject::Connection> modelWatch_;  // the refits on the model's changes
};

}  // namespace vellumar::app
