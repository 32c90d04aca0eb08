#include "app/preview_content.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QStringDecoder>

#include "app/texts.h"

namespace vellumar::app {

namespace {

QByteArray Bytes(const PreviewBytes& p, uint64_t offset, uint64_t length) {
  return QByteArray(reinterpret_cast<const char*>(p.bytes.data() + offset), static_cast<qsizetype>(length));
}

// The kind of the bytes as the file holds them: unreadable bytes do not count as the NULs
// they were filled with.
ContentKind KindOf(const PreviewBytes& p) {
  std::vector<std::byte> probe = p.bytes;
  for (const FileRange& r : p.unreadable) std::fill_n(probe.begin() + static_cast<std::ptrdiff_t>(r.offset), r.length, std::byte{' '});
  return KindOfContent(ByteView(probe), p.bytes.size() < p.fileSize);
}

QString Utf8Text(const PreviewBytes& p) {
  QString text;
  uint64_t at = 0;
  for (const FileRange& r : p.unreadable) {
    text += QString::fromUtf8(Bytes(p, at, r.offset - at));
    text += UnreadableMarker(r.length);
    at = r.offset + r.length;
  }
  return text + QString::fromUtf8(Bytes(p, at, p.bytes.size() - at));
}

QString Utf16Text(const PreviewBytes& p, ContentKind kind) {
  QStringDecoder decode(kind == ContentKind::kUtf16Le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
  return decode(Bytes(p, 2, p.bytes.size() - 2));  // after the byte-order mark
}

void Decode(PreviewContent& content) {
  const PreviewBytes& p = *content.bytes;
  QByteArray data = Bytes(p, 0, p.bytes.size());
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, content.kind == ContentKind::kJpeg ? "jpeg" : "png");
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (size.width() > PreviewContent::kPictureSide || size.height() > PreviewContent::kPictureSide)
    reader.setScaledSize(size.scaled(PreviewContent::kPictureSide, PreviewContent::kPictureSide, Qt::KeepAspectRatio));
  content.picture = reader.read();
  content.pictureSize = size.isValid() ? size : content.picture.size();
  QStringList problems;
  if (p.bytes.size() < p.fileSize) problems << T("只读取了前 %1 字节").arg(p.bytes.size());
  else if (!PictureHasEnd(content.kind, ByteView(p.bytes))) problems << T("图片数据没有结尾，文件被截断");
  if (p.UnreadableBytes() != 0) problems << T("%1 字节无法读取").arg(p.UnreadableBytes());
  if (content.picture.isNull()) problems << T("无法解码: %1").arg(reader.errorString());
  if (!problems.isEmpty()) content.pictureNote = T("图片不完整: ") + problems.join(T("；"));
}

}  // namespace

QString UnreadableMarker(uint64_t length) { return T("〔%1 字节无法读取〕").arg(length); }

PreviewContent MakePreviewContent(PreviewBytes bytes) {
  PreviewContent content;
  content.kind = KindOf(bytes);
  content.bytes = std::make_shared<const PreviewBytes>(std::move(bytes));
  switch (content.kind) {
    case ContentKind::kText:
      content.text = Utf8Text(*content.bytes);
      break;
    case ContentKind::kUtf16Le:
    case ContentKind::kUtf16Be:
      content.text = Utf16Text(*content.bytes, content.kind);
      break;
    case ContentKind::kJpeg:
    case ContentKind::kPng:
      Decode(content);
      break;
    case ContentKind::kBinary:
      break;
  }
  return content;
}

}  // namespace vellumar::app
