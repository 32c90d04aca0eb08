#include "app/partition_search_info_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/texts.h"

namespace vellumar::app {
namespace {

// The bar counts in ten-thousandths of the range, whatever the range.
constexpr int kBarScale = 10000;

}  // namespace

QString SearchSizeText(uint64_t sectors) {
  const double bytes = static_cast<double>(sectors) * 512.0;
  const double gb = bytes / (1024.0 * 1024.0 * 1024.0);
  QString size;
  if (gb < 0.1 && gb > 0.0001)
    size = QString::asprintf("%.1f", bytes / (1024.0 * 1024.0)) + QStringLiteral(" MB");
  else if (gb < 0.0001)
    size = QString::asprintf("%.1f", bytes / 1024.0) + QStringLiteral(" KB");
  else
    size = QString::asprintf("%.1f", gb) + QStringLiteral(" GB");
  return size + QStringLiteral(" (%1sec)").arg(sectors);
}

template <typename F>
void CSearchResultBlock::Post(F&& call) {
  CPartiTionSearchInfo* dialog = dialog_.data();
  if (dialog == nullptr) return;
  if (QThread::currentThread() == dialog->thread()) {
    call(*dialog);
    return;
  }
  QPointer<CPartiTionSearchInfo> target(dialog);
  QMetaObject::invokeMethod(
      dialog,
      [target, call = std::forward<F>(call)] {
        if (target) call(*target);
      },
      Qt::QueuedConnection);
}

void CSearchResultBlock::BeginRange(uint64_t range, uint64_t step) {
  steps_.Restart();
  Post([range, step](CPartiTionSearchInfo& d) { d.BeginRange(range, step); });
}

void CSearchResultBlock::Step() {
  const uint64_t steps = steps_.Step();
  if (steps == 0) return;
  Post([steps](CPartiTionSearchInfo& d) { d.Advance(steps); });
}

void CSearchResultBlock::SetPosition(uint64_t position) {
  steps_.Restart();
  Post([position](CPartiTionSearchInfo& d) { d.SetPosition(position); });
}

void CSearchResultBlock::AddLine(std::string_view line) {
  const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
  Post([text](CPartiTionSearchInfo& d) { d.AddRow(text); });
}

void CSearchResultBlock::Flush() {
  const uint64_t steps = steps_.Take();
  if (steps > 0) Post([steps](CPartiTionSearchInfo& d) { d.Advance(steps); });
}

CPartiTionSearchInfo::CPartiTionSearchInfo(QWidget* parent) : QDialog(parent), block_(*this) {
  setWindowTitle(T("扫描分区"));
  list_ = new QTreeWidget(this);
  list_->setRootIsDecorated(false);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; border-top: none; "
                                      "border-left: none; }"));
  list_->setHeaderLabels({T("文件系统"), T("卷标"), T("柱面-磁头-扇区"), T("分区大小"), T("分区类型")});
  const int widths[] = {70, 40, 120, 150, 100};
  for (int c = 0; c < 5; ++c) list_->setColumnWidth(c, widths[c]);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, kBarScale);
  bar_->setTextVisible(false);
  stop_ = new QPushButton(T("停止"), this);
  close_ = new QPushButton(T("关闭"), this);
  connect(stop_, &QPushButton::clicked, this, [this] { block_.SetStop(true); });
  connect(close_, &QPushButton::clicked, this, [this] { block_.SetStop(true); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(stop_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(bar_);
  layout->addLayout(buttons);
  resize(520, 300);
}

void CPartiTionSearchInfo::Start() {
  list_->clear();
  upper_ = 0;
  step_ = 1;
  position_ = 0;
  bar_->setValue(0);
  block_.SetStop(false);
  show();
  raise();
}

void CPartiTionSearchInfo::Finish() {
  finishing_ = true;
  close();
  finishing_ = false;
}

void CPartiTionSearchInfo::BeginRange(uint64_t upper, uint64_t step) {
  upper_ = upper;
  step_ = std::max<uint64_t>(step, 1);
  SetPosition(0);
}

void CPartiTionSearchInfo::Advance(uint64_t steps) { SetPosition(position_ + steps * step_); }

void CPartiTionSearchInfo::SetPosition(uint64_t position) {
  position_ = std::min(position, upper_);
  bar_->setValue(upper_ == 0 ? 0 : static_cast<int>(static_cast<double>(position_) / upper_ * kBarScale));
}

void CPartiTionSearchInfo::AddRow(const QString& line) {
  QStringList fields = line.split(QLatin1Char(';'));
  fields.resize(5);
  bool number = false;
  const uint64_t sectors = fields[3].toULongLong(&number);
  if (number) fields[3] = SearchSizeText(sectors);
  fields[4] = T(fields[4].toUtf8().constData());
  new QTreeWidgetItem(list_, fields);
}

void CPartiTionSearchInfo::closeEvent(QCloseEvent* event) {
  if (!finishing_) block_.SetStop(true);
  QDialog::closeEvent(event);
}

void CPartiTionSearchInfo::reject() {
  if (!finishing_) block_.SetStop(true);
  QDialog::reject();
}

}  // namespace vellumar::app
