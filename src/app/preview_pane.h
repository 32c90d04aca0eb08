// The preview pane of a volume window: the selected file's first bytes as hex (with the
// volume offset of every row), as text when they are text, as a picture for a JPEG or PNG.
// The bytes are read on a worker, one file at a time: a new selection asks the running read
// to stop and is read when it has ended, so the GUI never waits on a slow disk.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <thread>

#include "app/preview_content.h"
#include "fs/fs_engine.h"

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTabBar;

namespace vellumar::app {

class CHexView;
class CPictureView;

class CPreviewPane : public QWidget {
  Q_OBJECT

 public:
  enum Mode { kHex = 0, kText = 1, kPicture = 2 };

  explicit CPreviewPane(QWidget* parent = nullptr);
  ~CPreviewPane() override;

  // Previews node, a file of engine's tree; anything else (nullptr, a folder) empties the pane.
  void Show(const FsEngine* engine, const FsNode* node);
  // Stops the reading and waits for it: afterwards the tree may change or go.
  void Release();
  bool Reading() const { return worker_.joinable(); }

  Mode CurrentMode() const;
  void SetMode(Mode mode);
  bool ModeOffered(Mode mode) const;
  QString Heading() const;
  const PreviewContent& Content() const { return content_; }
  CHexView* HexView() const { return hex_; }
  QPlainTextEdit* TextView() const { return text_; }
  CPictureView* PictureView() const { return picture_; }

 signals:
  // The content of a file is shown.
  void shown();

 private:
  struct Request {
    const FsEngine* engine;
    const FsNode* node;
    QString heading;
  };
  void Start(Request request);
  void Ended(uint64_t generation, PreviewContent content);
  void Display(const PreviewContent& content);
  void Clear(const QString& message);

  QLabel* heading_;
  QTabBar* modes_;
  QStackedWidget* pages_;
  CHexView* hex_;
  QPlainTextEdit* text_;
  CPictureView* picture_;
  QString requestHeading_;
  PreviewContent content_;

  std::jthread worker_;
  uint64_t generation_ = 0;          // of the request shown or being read; older results are dropped
  std::optional<Request> pending_;   // waits for the running read to end
};

}  // namespace vellumar::app
