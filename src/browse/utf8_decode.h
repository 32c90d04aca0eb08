// One character of a UTF-8 byte string, for the walks over raw names and file bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vellumar {

// The length a sequence with this lead byte has (1 to 4), or 0 for a byte no sequence starts with.
inline std::size_t Utf8LeadLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

struct Utf8Char {
  char32_t codePoint = 0;
  std::size_t length = 0;  // 0: no valid sequence starts here
};

// The character at s[i] (i < s.size()): a shortest-form sequence of a code point that is no
// surrogate, wholly inside s.
inline Utf8Char DecodeUtf8At(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(s[k]); };
  const std::size_t length = Utf8LeadLength(byte(i));
  if (length == 0 || length > s.size() - i) return {};
  if (length == 1) return {byte(i), 1};
  char32_t c = byte(i) & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {};
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
  return {c, length};
}

}  // namespace vellumar
