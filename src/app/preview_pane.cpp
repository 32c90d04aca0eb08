#include "app/preview_pane.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/file_list_model.h"
#include "app/hex_view.h"
#include "app/picture_view.h"
#include "app/texts.h"
#include "browse/node_text.h"

namespace vellumar::app {

namespace {

QString ByteCount(uint64_t bytes) {
  if (bytes < 1024) return T("%1 字节").arg(bytes);
  if (bytes < 1024 * 1024) return QStringLiteral("%1 KiB").arg(static_cast<double>(bytes) / 1024, 0, 'f', bytes % 1024 == 0 ? 0 : 1);
  return QStringLiteral("%1 MiB").arg(static_cast<double>(bytes) / (1024 * 1024), 0, 'f', 1);
}

QString HeadingOf(const FsNode& node) {
  return QStringLiteral("<b>%1</b> &nbsp; %2 &nbsp; %3")
      .arg(QString::fromStdString(DisplayName(node)).toHtmlEscaped(), StatusText(node), T("%1 字节").arg(node.size));
}

}  // namespace

CPreviewPane::CPreviewPane(QWidget* parent) : QWidget(parent) {
  heading_ = new QLabel(this);
  heading_->setTextFormat(Qt::RichText);
  heading_->setWordWrap(true);
  heading_->setContentsMargins(4, 2, 4, 2);
  modes_ = new QTabBar(this);
  modes_->addTab(T("十六进制"));
  modes_->addTab(T("文本"));
  modes_->addTab(T("图片"));
  modes_->setDrawBase(false);
  modes_->setExpanding(false);
  hex_ = new CHexView(this);
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  text_->setFont(hex_->font());
  picture_ = new CPictureView(this);
  pages_ = new QStackedWidget(this);
  pages_->addWidget(hex_);
  pages_->addWidget(text_);
  pages_->addWidget(picture_);
  connect(modes_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(heading_);
  layout->addWidget(modes_);
  layout->addWidget(pages_, 1);
  Clear(T("选择一个文件以预览其内容"));
}

CPreviewPane::~CPreviewPane() { Release(); }

void CPreviewPane::Show(const FsEngine* engine, const FsNode* node) {
  ++generation_;
  pending_.reset();
  if (worker_.joinable()) worker_.request_stop();
  if (engine == nullptr || node == nullptr || !node->IsFile() || node->IsSymlink()) {
    Clear(node && node->IsFolder() ? T("文件夹: 选择其中的文件以预览") : T("选择一个文件以预览其内容"));
    return;
  }
  Request request{engine, node, HeadingOf(*node)};
  heading_->setText(request.heading + QStringLiteral(" &nbsp; <i>%1</i>").arg(T("正在读取…")));
  if (worker_.joinable())
    pending_ = std::move(request);  // read when the running read has ended
  else
    Start(std::move(request));
}

void CPreviewPane::Start(Request request) {
  requestHeading_ = request.heading;
  const uint64_t generation = generation_;
  worker_ = std::jthread([this, generation, engine = request.engine, node = request.node](std::stop_token stop) {
    PreviewContent content = MakePreviewContent(ReadPreviewBytes(*engine, *node, {}, stop));
    QMetaObject::invokeMethod(
        this, [this, generation, content = std::move(content)]() mutable { Ended(generation, std::move(content)); },
        Qt::QueuedConnection);
  });
}

void CPreviewPane::Ended(uint64_t generation, PreviewContent content) {
  if (worker_.joinable()) worker_.join();
  if (generation == generation_) Display(content);
  if (pending_) {
    Request next = std::move(*pending_);
    pending_.reset();
    Start(std::move(next));
  }
}

void CPreviewPane::Release() {
  ++generation_;
  pending_.reset();
  if (worker_.joinable()) {
    worker_.request_stop();
    worker_.join();
  }
  Clear(T("选择一个文件以预览其内容"));
}

void CPreviewPane::Clear(const QString& message) {
  content_ = {};
  heading_->setText(QStringLiteral("<i>%1</i>").arg(message.toHtmlEscaped()));
  hex_->SetBytes(nullptr);
  text_->clear();
  picture_->SetPicture({}, {});
  for (int m = kHex; m <= kPicture; ++m) modes_->setTabEnabled(m, m == kHex);
  modes_->setCurrentIndex(kHex);
}

void CPreviewPane::Display(const PreviewContent& content) {
  content_ = content;
  const PreviewBytes& bytes = *content.bytes;
  QStringList notes;
  if (bytes.fileSize == 0) notes << T("空文件");
  else if (bytes.bytes.size() < bytes.fileSize) notes << T("显示前 %1").arg(ByteCount(bytes.bytes.size()));
  if (!content.picture.isNull())
    notes << T("%1 × %2 像素").arg(content.pictureSize.width()).arg(content.pictureSize.height());
  if (bytes.UnreadableBytes() != 0)
    notes << QStringLiteral("<span style='color:#c80000'>%1</span>").arg(T("%1 字节无法读取").arg(bytes.UnreadableBytes()));
  if (!bytes.failure.empty())
    notes << QStringLiteral("<span style='color:#c80000'>%1</span>")
                 .arg(T("读取失败: %1").arg(QString::fromStdString(bytes.failure).toHtmlEscaped()));
  heading_->setText(requestHeading_ + (notes.isEmpty() ? QString() : QStringLiteral(" &nbsp; ") + notes.join(QStringLiteral(" · "))));

  hex_->SetBytes(content.bytes);
  const bool text = content.kind == ContentKind::kText || content.kind == ContentKind::kUtf16Le ||
                    content.kind == ContentKind::kUtf16Be;
  text_->clear();
  if (text) {
    // The markers of unreadable ranges in red.
    QTextCursor cursor(text_->document());
    QTextCharFormat plain;
    QTextCharFormat marker;
    marker.setForeground(QColor(200, 0, 0));
    marker.setBackground(QColor(255, 228, 228));
    qsizetype at = 0;
    for (const FileRange& r : bytes.unreadable) {
      const QString mark = UnreadableMarker(r.length);
      const qsizetype found = content.text.indexOf(mark, at);
      if (found < 0) break;
      cursor.insertText(content.text.mid(at, found - at), plain);
      cursor.insertText(mark, marker);
      at = found + mark.size();
    }
    cursor.insertText(content.text.mid(at), plain);
    text_->moveCursor(QTextCursor::Start);
  }
  const bool picture = IsPicture(content.kind);
  picture_->SetPicture(content.picture, content.pictureNote);
  modes_->setTabEnabled(kText, text);
  modes_->setTabEnabled(kPicture, picture);
  modes_->setCurrentIndex(picture ? kPicture : text ? kText : kHex);
  emit shown();
}

CPreviewPane::Mode CPreviewPane::CurrentMode() const { return static_cast<Mode>(modes_->currentIndex()); }

void CPreviewPane::SetMode(Mode mode) {
  if (ModeOffered(mode)) modes_->setCurrentIndex(mode);
}

bool CPreviewPane::ModeOffered(Mode mode) const { return modes_->isTabEnabled(mode); }

QString CPreviewPane::Heading() const { return heading_->text(); }

}  // namespace vellumar::app
