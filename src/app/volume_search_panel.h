// The search of a volume window: a field for a name pattern ("*" and "?", case ignored; text
// without them finds the names that contain it), a box for deleted items only, and the list
// of hits with their paths. The search walks the whole tree in short slices on the GUI thread,
// so that typing stays responsive on a tree of millions of nodes; a new pattern drops the
// running search.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "browse/node_search.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;
class QTreeView;

namespace vellumar::app {

class CSearchHitsModel;

class CVolumeSearchPanel : public QWidget {
  Q_OBJECT

 public:
  explicit CVolumeSearchPanel(QWidget* parent = nullptr);
  ~CVolumeSearchPanel() override;

  // The tree searched from now on (the search runs again); nullptr before the tree changes or goes.
  void SetTree(const FsNode* root);
  // Searches at once, without waiting for the typing to pause.
  void SearchNow();
  // A search runs (has nodes left to visit).
  bool Searching() const;

  QLineEdit* PatternField() const { return pattern_; }
  QCheckBox* DeletedOnlyBox() const { return deletedOnly_; }
  QTreeView* HitsView() const { return hitsView_; }
  CSearchHitsModel* Hits() const { return hits_; }
  QString StatusText() const;

 signals:
  // The operator selected a hit.
  void hitChosen(const FsNode* node);
  // A search ended (or was dropped because there is nothing to search for).
  void searchEnded();

 private:
  void Slice();
  void ShowStatus();

  QLineEdit* pattern_;
  QCheckBox* deletedOnly_;
  QLabel* status_;
  QTreeView* hitsView_;
  CSearchHitsModel* hits_;
  QTimer* typing_;  // waits for a pause in the typing
  QTimer* slices_;
  const FsNode* root_ = nullptr;
  bool active_ = false;  // a pattern or the deleted-only box asks for a search
  std::unique_ptr<NodeSearch> search_;
};

}  // namespace vellumar::app
