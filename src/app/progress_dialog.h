// The progress dialog of every long operation and the progress block its workers report to.
// Workers call the block from their own thread; each report reaches the dialog through a
// blocking queued call, so the worker waits until the dialog has shown it.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "app/step_coalescer.h"
#include "core/progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vellumar::app {

class CProgressDlg;

// Shared by a dialog and the workers that report to it: the status text, the stop flag and
// the dialog. Steps that follow one another within a few milliseconds are handed over together.
class CProgressBlock : public Progress {
 public:
  explicit CProgressBlock(CProgressDlg& dialog) : dialog_(&dialog) {}

  void BeginRange(uint64_t range, uint64_t flag) override;
  void Step() override;
  void SetPosition(uint64_t position) override;
  void SetStatus(const MessageText& text) override;
  bool StopRequested() const override { return stop_; }

  void SetStop(bool stop) { stop_ = stop; }
  // Hands over steps still held back (the worker calls it when its work ends).
  void Flush();
  std::string StatusText() const;

 private:
  template <typename F>
  void Deliver(F&& call);

  QPointer<CProgressDlg> dialog_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::string text_;
  StepCoalescer steps_;
};

class CProgressDlg : public QDialog {
  Q_OBJECT

 public:
  // An empty caption is "进度条".
  explicit CProgressDlg(QWidget* owner, const QString& caption = {});
  ~CProgressDlg() override;

  CProgressBlock& block() { return block_; }

  // Shows the dialog centred on its owner, the bar at 0, no detail line, the stop flag as it
  // stands; the operation's clock starts.
  void Start(const QString& caption);
  // begin: range 0 … upper, the step, position 0, status "正在" + caption (the caption alone
  // when it begins with "正在" already).
  void Begin(uint64_t upper, uint64_t step);
  // count steps, never beyond the upper bound.
  void Advance(uint64_t count = 1);
  // The position, clamped to the upper bound.
  void SetPosition(uint64_t position);
  // Closed by the operation's end: the stop flag stays as it is.
  void Finish();
  // The line below the status that tells how far the operation is (shown from the first call).
  void SetDetail(const QString& text);
  // Seconds since Start.
  double Seconds() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; }

  uint64_t Position() const { return position_; }
  uint64_t Upper() const { return upper_; }
  QString StatusLabel() const;
  QString ActivityLabel() const;
  QString DetailLabel() const;
  QString BarText() const;
  QPushButton* StopButton() const { return stopButton_; }

  // The activity counter shared by all progress dialogs (1 … 7).
  static void ResetActivity();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void Stop();
  void ShowPosition();
  void UpdateActivity();

  CProgressBlock block_;
  QProgressBar* bar_;
  QPushButton* stopButton_;
  QLabel* status_;
  QLabel* activity_;
  QLabel* detail_;
  QElapsedTimer clock_;
  uint64_t upper_ = 100;
  uint64_t step_ = 1;
  uint64_t position_ = 0;
  bool finishing_ = false;
};

}  // namespace vellumar::app
