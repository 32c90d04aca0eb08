#include "app/progress_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/texts.h"

namespace vellumar::app {
namespace {

// The bar works in ten-thousandths of the range, whatever its width in units.
constexpr int kBarScale = 10000;

int& ActivityCounter() {
  static int counter = 1;
  return counter;
}

}  // namespace

template <typename F>
void CProgressBlock::Deliver(F&& call) {
  CProgressDlg* dialog = dialog_.data();
  if (dialog == nullptr) return;
  if (QThread::currentThread() == dialog->thread()) {
    call(*dialog);
    return;
  }
  // The report is copied into the queued call: the UI thread never reads the worker's stack,
  // which the worker's next calls reuse.
  QMetaObject::invokeMethod(
      dialog, [dialog, report = std::forward<F>(call)]() mutable { report(*dialog); }, Qt::BlockingQueuedConnection);
}

void CProgressBlock::BeginRange(uint64_t range, uint64_t) {
  steps_.Restart();
  Deliver([range](CProgressDlg& d) { d.Begin(range, 1); });
}

void CProgressBlock::Step() {
  const uint64_t steps = steps_.Step();
  if (steps == 0) return;
  Deliver([steps](CProgressDlg& d) { d.Advance(steps); });
}

void CProgressBlock::SetPosition(uint64_t position) {
  steps_.Restart();
  Deliver([position](CProgressDlg& d) { d.SetPosition(position); });
}

void CProgressBlock::SetStatus(const MessageText& text) {
  const std::string shown = T(text).toStdString();
  std::lock_guard lock(mutex_);
  text_.assign(shown.substr(0, 1023));  // the block's buffer holds 1024 bytes
}

void CProgressBlock::Flush() {
  const uint64_t steps = steps_.Take();
  if (steps > 0) Deliver([steps](CProgressDlg& d) { d.Advance(steps); });
}

std::string CProgressBlock::StatusText() const {
  std::lock_guard lock(mutex_);
  return text_;
}

CProgressDlg::CProgressDlg(QWidget* owner, const QString& caption) : QDialog(owner), block_(*this) {
  setWindowTitle(caption.isEmpty() ? T("进度条") : caption);
  setModal(false);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, kBarScale);
  bar_->setTextVisible(true);
  bar_->setFormat(QStringLiteral("%p%"));
  bar_->setMinimumWidth(320);
  status_ = new QLabel(T("正在执行操作,请稍后..."), this);
  activity_ = new QLabel(this);
  activity_->setMinimumWidth(40);
  detail_ = new QLabel(this);
  detail_->hide();
  clock_.start();
  stopButton_ = new QPushButton(T("停止"), this);
  connect(stopButton_, &QPushButton::clicked, this, &CProgressDlg::Stop);

  auto* statusRow = new QHBoxLayout;
  statusRow->addWidget(status_, 1);
  statusRow->addWidget(activity_);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch(1);
  buttonRow->addWidget(stopButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(bar_);
  layout->addLayout(statusRow);
  layout->addWidget(detail_);
  layout->addLayout(buttonRow);
}

CProgressDlg::~CProgressDlg() = default;

void CProgressDlg::Start(const QString& caption) {
  setWindowTitle(caption);
  position_ = 0;
  ShowPosition();
  status_->setText(T("正在执行操作,请稍后..."));
  detail_->clear();
  detail_->hide();
  clock_.start();
  show();
  if (parentWidget() != nullptr) {
    const QRect owner = parentWidget()->window()->geometry();
    move(owner.center() - rect().center());
  }
}

void CProgressDlg::Begin(uint64_t upper, uint64_t step) {
  const QString caption = windowTitle();
  status_->setText(caption.startsWith(T("正在")) ? caption : T("正在") + caption);
  upper_ = upper;
  step_ = step;
  position_ = 0;
  ShowPosition();
}

void CProgressDlg::Advance(uint64_t count) {
  const uint64_t room = upper_ - position_;
  position_ = (step_ != 0 && count > room / step_) ? upper_ : position_ + count * step_;
  ShowPosition();
  UpdateActivity();
}

void CProgressDlg::SetPosition(uint64_t position) {
  position_ = std::min(position, upper_);
  ShowPosition();
  UpdateActivity();
}

void CProgressDlg::Finish() {
  finishing_ = true;
  close();
  finishing_ = false;
}

QString CProgressDlg::StatusLabel() const { return status_->text(); }
QString CProgressDlg::ActivityLabel() const { return activity_->text(); }
QString CProgressDlg::DetailLabel() const { return detail_->text(); }
QString CProgressDlg::BarText() const { return bar_->text(); }

void CProgressDlg::SetDetail(const QString& text) {
  detail_->setText(text);
  detail_->show();
}

void CProgressDlg::ResetActivity() { ActivityCounter() = 1; }

void CProgressDlg::closeEvent(QCloseEvent* event) {
  // The operator's close stops the operation; the operation's own close does not.
  if (!finishing_) block_.SetStop(true);
  QDialog::closeEvent(event);
}

void CProgressDlg::reject() {
  if (!finishing_) block_.SetStop(true);
  QDialog::reject();
}

void CProgressDlg::Stop() {
  block_.SetStop(true);
  status_->setText(T("正在分析文件，请稍后!"));
}

void CProgressDlg::ShowPosition() {
  const double fraction = upper_ == 0 ? 0.0 : static_cast<double>(position_) / static_cast<double>(upper_);
  bar_->setValue(static_cast<int>(fraction * kBarScale + 0.5));
}

void CProgressDlg::UpdateActivity() {
  int& counter = ActivityCounter();
  if (counter < 7) {
    activity_->setText(QStringLiteral("......").left(counter));
    ++counter;
  } else {
    counter = 1;
  }
}

}  // namespace vellumar::app
