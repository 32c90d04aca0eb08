// The result dialog of the geometry search ("扫描分区"): one row per volume found, a progress
// bar over the cylinders (or 10 MiB blocks), and "停止" and "关闭", both of which ask the
// search to stop, as the close box does. The search reports through the dialog's block from
// its own thread; reports reach the dialog queued, in order.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "app/step_coalescer.h"
#include "core/progress.h"

class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace vellumar::app {

class CPartiTionSearchInfo;

// The size column of a sector count: MB between 0.0001 and 0.1 GB, KB below, else GB, one
// decimal, then " (" count "sec)".
QString SearchSizeText(uint64_t sectors);

class CSearchResultBlock : public Progress {
 public:
  explicit CSearchResultBlock(CPartiTionSearchInfo& dialog) : dialog_(&dialog) {}

  void BeginRange(uint64_t range, uint64_t step) override;
  void Step() override;
  void SetPosition(uint64_t position) override;
  void SetStatus(const MessageText&) override {}
  bool StopRequested() const override { return stop_; }

  void SetStop(bool stop) { stop_ = stop; }
  // A result line (five ";"-ended fields) becomes a row.
  void AddLine(std::string_view line);
  // Hands over steps still held back.
  void Flush();

 private:
  template <typename F>
  void Post(F&& call);

  QPointer<CPartiTionSearchInfo> dialog_;
  std::atomic<bool> stop_{false};
  StepCoalescer steps_;
};

class CPartiTionSearchInfo : public QDialog {
  Q_OBJECT

 public:
  explicit CPartiTionSearchInfo(QWidget* parent);

  CSearchResultBlock& block() { return block_; }
  // Empties the list, the bar at 0, and shows the dialog for a search.
  void Start();
  // Closed at the search's end; the rows stay until the next Start.
  void Finish();

  void BeginRange(uint64_t upper, uint64_t step);
  void Advance(uint64_t steps);
  void SetPosition(uint64_t position);
  void AddRow(const QString& line);

  QTreeWidget* List() const { return list_; }
  QProgressBar* Bar() const { return bar_; }
  QPushButton* StopButton() const { return stop_; }
  QPushButton* CloseButton() const { return close_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  CSearchResultBlock block_;
  QTreeWidget* list_;
  QProgressBar* bar_;
  QPushButton* stop_;
  QPushButton* close_;
  uint64_t upper_ = 0;
  uint64_t step_ = 1;
  uint64_t position_ = 0;
  bool finishing_ = false;
};

}  // namespace vellumar::app
