#include "browse/content_kind.h"

#include <string_view>

#include "browse/utf8_decode.h"

namespace vellumar {

namespace {

// Control characters text files hold: tab, line feed, vertical tab, form feed, carriage
// return, escape (terminal colours).
bool TextControl(uint8_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1B; }

bool LooksLikeUtf8Text(ByteView bytes, bool cutShort) {
  const std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t controls = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c == 0) return false;
    const std::size_t n = DecodeUtf8At(s, i).length;
    if (n == 0) {
      // A sequence the cut left unfinished, at the very end.
      const std::size_t wanted = Utf8LeadLength(c);
      if (!cutShort || wanted == 0 || i + wanted <= s.size()) return false;
      for (std::size_t k = i + 1; k < s.size(); ++k)
        if ((static_cast<uint8_t>(s[k]) & 0xC0) != 0x80) return false;
      break;
    }
    if ((c < 0x20 && !TextControl(c)) || c == 0x7F) ++controls;
    i += n;
  }
  return controls * 100 <= s.size();
}

// The position of the last occurrence of the two bytes a, b; npos when none.
std::size_t LastPair(ByteView bytes, uint8_t a, uint8_t b) {
  for (std::size_t i = bytes.size(); i >= 2; --i)
    if (bytes.U8(i - 2) == a && bytes.U8(i - 1) == b) return i - 2;
  return std::string_view::npos;
}

}  // namespace

ContentKind KindOfContent(ByteView bytes, bool cutShort) {
  if (bytes.U8(0) == 0xFF && bytes.U8(1) == 0xD8 && bytes.U8(2) == 0xFF) return ContentKind::kJpeg;
  if (bytes.Matches(0, std::string_view("\x89PNG\r\n\x1A\n", 8))) return ContentKind::kPng;
  if (bytes.size() >= 2 && bytes.U16Le(0) == 0xFEFF) return ContentKind::kUtf16Le;
  if (bytes.size() >= 2 && bytes.U16Be(0) == 0xFEFF) return ContentKind::kUtf16Be;
  if (bytes.size() != 0 && LooksLikeUtf8Text(bytes, cutShort)) return ContentKind::kText;
  return ContentKind::kBinary;
}

bool IsPicture(ContentKind kind) { return kind == ContentKind::kJpeg || kind == ContentKind::kPng; }

bool PictureHasEnd(ContentKind kind, ByteView bytes) {
  if (kind == ContentKind::kPng) {
    // The IEND chunk: its type and the CRC of its empty data.
    const std::string_view end("IEND\xAE\x42\x60\x82", 8);
    for (std::size_t i = bytes.size(); i >= end.size(); --i)
      if (bytes.Matches(i - end.size(), end)) return true;
    return false;
  }
  if (kind != ContentKind::kJpeg) return false;
  // Entropy-coded data stuffs every FF it holds (FF 00), so FF D9 after the last scan start
  // is the picture's own end, not one of an embedded thumbnail.
  const std::size_t scan = LastPair(bytes, 0xFF, 0xDA);
  const std::size_t end = LastPair(bytes, 0xFF, 0xD9);
  return scan != std::string_view::npos && end != std::string_view::npos && end > scan;
}

}  // namespace vellumar
