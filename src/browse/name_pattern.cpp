#include "browse/name_pattern.h"

#include <cstddef>
#include <cstdint>

#include "browse/utf8_decode.h"

namespace vellumar {

namespace {

// Characters of invalid UTF-8: one per byte, above every code point.
constexpr char32_t kRawByteBase = 0x110000;

// The character at pos of a UTF-8 text, pos moved past it. A byte that starts no valid
// sequence is a character of its own, kRawByteBase + byte.
char32_t Next(std::string_view s, std::size_t& pos) {
  const Utf8Char c = DecodeUtf8At(s, pos);
  if (c.length == 0) return kRawByteBase + static_cast<uint8_t>(s[pos++]);
  pos += c.length;
  return c.codePoint;
}

}  // namespace

char32_t FoldCase(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 32;  // Latin-1 letters, not the multiplication sign
  if (c >= 0x100 && c <= 0x17F) {                // Latin Extended-A: upper case first of each pair
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) != 0 ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c & 1) == 0 ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;  // full-width Latin
  return c;
}

NamePattern::NamePattern(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  text = first == std::string_view::npos ? std::string_view{} : text.substr(first, text.find_last_not_of(' ') + 1 - first);
  for (std::size_t pos = 0; pos < text.size();) units_.push_back(FoldCase(Next(text, pos)));
  if (units_.find_first_of(U"*?") == std::u32string::npos) units_ = U"*" + units_ + U"*";
  matchesAll_ = units_.find_first_not_of(U'*') == std::u32string::npos;
}

bool NamePattern::Matches(std::string_view name) const {
  if (matchesAll_) return true;
  // Greedy with one step back: on a mismatch the last "*" takes one more character.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starP = std::u32string::npos;
  std::size_t starN = 0;
  while (n < name.size()) {
    std::size_t after = n;
    const char32_t c = FoldCase(Next(name, after));
    if (p < units_.size() && units_[p] == U'*') {
      starP = p++;
      starN = n;
    } else if (p < units_.size() && (units_[p] == U'?' || units_[p] == c)) {
      ++p;
      n = after;
    } else if (starP != std::u32string::npos) {
      p = starP + 1;
      Next(name, starN);
      n = starN;
    } else {
      return false;
    }
  }
  while (p < units_.size() && units_[p] == U'*') ++p;
  return p == units_.size();
}

}  // namespace vellumar
