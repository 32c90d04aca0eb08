// What the preview pane shows of a file, made from its first bytes off the GUI thread: the
// bytes for the hex view, the text when they are text, the picture when they are a JPEG or
// PNG, with what keeps the picture from being whole.
#pragma once

#include <QImage>
#include <QString>
#include <memory>

#include "browse/content_kind.h"
#include "browse/preview_bytes.h"

namespace vellumar::app {

struct PreviewContent {
  std::shared_ptr<const PreviewBytes> bytes;
  ContentKind kind = ContentKind::kBinary;
  QString text;     // text kinds: the bytes decoded, each unreadable range as its marker
  QImage picture;   // picture kinds: what decodes, at most kPictureSide pixels a side; null when nothing does
  QSize pictureSize;    // as the picture's header gives it, before any scaling
  QString pictureNote;  // why the picture is not whole; empty when it is

  static constexpr int kPictureSide = 2048;
};

// The marker a text shows in place of an unreadable range: "〔4096 字节无法读取〕".
QString UnreadableMarker(uint64_t length);

PreviewContent MakePreviewContent(PreviewBytes bytes);

}  // namespace vellumar::app
