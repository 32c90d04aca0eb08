/*
 * Searches a node tree by name on the GUI thread without blocking it. An edit starts the typing
 * timer, whose end calls SearchNow; that drops the old search and its hits and starts a new one,
 * which Slice carries on a little at each turn of the event loop. The hits point into the tree, so
 * SetTree(nullptr) must be called before the tree is changed or destroyed.
 */
#include "app/volume_search_panel.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/search_hits_model.h"
#include "app/texts.h"

namespace vellumar::app {

namespace {

// Nodes a slice visits between two looks at the clock, and the time a slice may take.
constexpr std::size_t kNodesPerStep = 4096;
constexpr qint64 kSliceMilliseconds = 12;

}  // namespace

CVolumeSearchPanel::CVolumeSearchPanel(QWidget* parent) : QWidget(parent) {
  pattern_ = new QLineEdit(this);
  pattern_->setPlaceholderText(T("查找文件名（可用 * 和 ?）"));
  pattern_->setClearButtonEnabled(true);
  pattern_->setToolTip(T("* 代表任意个字符，? 代表一个字符，不分大小写；不含通配符时查找包含该文字的名称"));
  deletedOnly_ = new QCheckBox(T("只查已删除的"), this);
  status_ = new QLabel(this);
  hits_ = new CSearchHitsModel(this);
  hitsView_ = new QTreeView(this);
  hitsView_->setModel(hits_);
  hitsView_->setRootIsDecorated(false);
  hitsView_->setUniformRowHeights(true);
  hitsView_->setAllColumnsShowFocus(true);
  hitsView_->header()->setStretchLastSection(false);
  // The path column takes the spare width, for which the last section must not stretch.
  hitsView_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  hitsView_->setColumnWidth(0, 200);
  hitsView_->setColumnWidth(2, 90);
  hitsView_->setColumnWidth(3, 80);
  hitsView_->setTextElideMode(Qt::ElideMiddle);
  hitsView_->hide();

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(4, 2, 4, 2);
  bar->addWidget(new QLabel(T("查找:"), this));
  bar->addWidget(pattern_, 1);
  bar->addWidget(deletedOnly_);
  bar->addWidget(status_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(bar);
  layout->addWidget(hitsView_, 1);

  typing_ = new QTimer(this);
  typing_->setSingleShot(true);
  // Each edit starts the 250 ms anew, so a search begins only after a pause.
  typing_->setInterval(250);
  slices_ = new QTimer(this);
  // An interval of 0 runs Slice whenever the event loop has handled what was waiting.
  slices_->setInterval(0);
  connect(typing_, &QTimer::timeout, this, &CVolumeSearchPanel::SearchNow);
  connect(slices_, &QTimer::timeout, this, &CVolumeSearchPanel::Slice);
  connect(pattern_, &QLineEdit::textChanged, typing_, qOverload<>(&QTimer::start));
  connect(pattern_, &QLineEdit::returnPressed, this, &CVolumeSearchPanel::SearchNow);
  connect(deletedOnly_, &QCheckBox::toggled, this, &CVolumeSearchPanel::SearchNow);
  connect(hitsView_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (const FsNode* node = hits_->NodeAt(current)) emit hitChosen(node);
  });
}

CVolumeSearchPanel::~CVolumeSearchPanel() = default;

void CVolumeSearchPanel::SetTree(const FsNode* root) {
  root_ = root;
  SearchNow();
}

bool CVolumeSearchPanel::Searching() const { return search_ && !search_->Done(); }

void CVolumeSearchPanel::SearchNow() {
  typing_->stop();
  slices_->stop();
  search_.reset();
  // The hits go even when no new search follows, which is how SetTree(nullptr) gets rid of the old
  // node pointers.
  hits_->Clear();
  active_ = !pattern_->text().trimmed().isEmpty() || deletedOnly_->isChecked();
  hitsView_->setVisible(active_);
  // Without a search the panel is its bar alone.
  setMaximumHeight(active_ ? QWIDGETSIZE_MAX : layout()->minimumSize().height());
  if (active_ && root_ != nullptr) {
    search_ = std::make_unique<NodeSearch>(*root_, NamePattern(pattern_->text().toStdString()), deletedOnly_->isChecked());
    slices_->start();
  }
  ShowStatus();
  // With nothing to search the end is signalled at once; otherwise Slice signals it.
  if (!search_) emit searchEnded();
}

void CVolumeSearchPanel::Slice() {
  if (!search_) return;
  QElapsedTimer clock;
  clock.start();
  // Hits are gathered for the whole slice and appended in one go. The clock is read between steps
  // only, so a slice can overrun by one step: with steps of 5 ms it makes three and ends at 15 ms.
  std::vector<const FsNode*> found;
  bool more = true;
  while (more && clock.elapsed() < kSliceMilliseconds) more = search_->Step(kNodesPerStep, found);
  hits_->Append(found);
  if (!more) slices_->stop();
  ShowStatus();
  // Sent last, when the rows and the status text are already up to date.
  if (!more) emit searchEnded();
}

QString CVolumeSearchPanel::StatusText() const { return status_->text(); }

void CVolumeSearchPanel::ShowStatus() {
  if (!active_) {
    status_->clear();
    return;
  }
  if (Searching()) {
    status_->setText(T("正在查找… 已找到 %1 项").arg(hits_->rowCount()));
  } else if (search_) {
    status_->setText(T("找到 %1 项（共查看 %2 项）").arg(hits_->rowCount()).arg(search_->Visited()));
  } else {
    status_->setText(root_ ? QString() : T("没有可查找的文件"));
  }
}

}  // namespace vellumar::app
