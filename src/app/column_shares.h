// Keeps the columns of a tree or list at fixed shares of its width whenever it is resized.
#pragma once

#include <QObject>
#include <vector>

class QTreeView;

namespace vellumar::app {

class CColumnShares : public QObject {
  Q_OBJECT

 public:
  // Column c gets shares[c] / total of the width, rounded to the nearest pixel; columns past
  // the list keep their widths.
  CColumnShares(QTreeView* view, std::vector<int> shares, int total);

  void Apply();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTreeView* view_;
  std::vector<int> shares_;
  int total_;
};

}  // namespace vellumar::app
