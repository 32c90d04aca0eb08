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

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<int> shares_;
  int total_ = 1;
};

}  // namespace vellumar::app
