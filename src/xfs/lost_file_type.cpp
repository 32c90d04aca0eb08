#include "xfs/lost_file_type.h"

#include <string_view>

namespace vellumar {

namespace {

bool Contains(ByteView b, std::string_view text) {
  const std::string_view all(reinterpret_cast<const char*>(b.data()), b.size());
  return all.find(text) != std::string_view::npos;
}

// Valid UTF-8 without control bytes other than tab, line and page breaks. A multi-byte
// character cut by the end of the sample still counts.
bool LooksLikeText(ByteView b) {
  std::size_t i = 0;
  while (i < b.size()) {
    const uint8_t c = b.U8(i);
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) return false;
      ++i;
      continue;
    }
    if (c < 0xC2 || c >= 0xF5) return false;  // continuation byte, overlong lead, beyond U+10FFFF
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    for (std::size_t k = 1; k < length; ++k) {
      if (i + k >= b.size()) return true;
      if ((b.U8(i + k) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

std::string GuessExtension(ByteView b) {
  if (b.size() == 0) return "";
  if (b.Matches(0, "\xFF\xD8\xFF")) return ".jpg";
  if (b.Matches(0, "\x89PNG\r\n\x1A\n")) return ".png";
  if (b.Matches(0, "%PDF-")) return ".pdf";
  if (b.Matches(0, std::string_view("PK\x03\x04", 4))) {
    // Office Open XML: a ZIP whose members name the document's part folders.
    if (Contains(b, "[Content_Types].xml") || Contains(b, "_rels/")) {
      if (Contains(b, "word/")) return ".docx";
      if (Contains(b, "xl/")) return ".xlsx";
      if (Contains(b, "ppt/")) return ".pptx";
    }
    return ".zip";
  }
  return LooksLikeText(b) ? ".txt" : "";
}

}  // namespace vellumar
