/*
 * Cleans a name in two passes: the first turns each undecodable byte into "?", the second swaps
 * every forbidden character, those marks included, for the replacement. The result is built aside
 * and moved into name at the end.
 */
#include "recover/fix_file_name.h"

#include <cstdint>
#include <string_view>

namespace vellumar {

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 (overlong forms, surrogates and code
// points above U+10FFFF are not valid).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  uint32_t cp = 0;
  // Leads C0 and C1 could begin only overlong forms, so leaving them out here spares two-byte
  // sequences the range check below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // E0 80 80 decodes to 0 and ED A0 80 to D800; both have well-formed continuation bytes and are
  // refused only here.
  if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
      (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return length;
}

}  // namespace

void FixFileName(std::string& name, const DamagedNameState& state) {
  std::string held;
  held.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = Utf8SequenceLength(name, i);
    if (length == 0) {
      held += '?';
      ++i;
    } else {
      held.append(name, i, length);
      i += length;
    }
  }
  std::string fixed;
  fixed.reserve(held.size());
  for (const char c : held) {
    // Testing single bytes cannot split a character, because every byte of a multibyte UTF-8
    // sequence is 0x80 or above.
    if (std::string_view("?/:*\\\"<>|").find(c) != std::string_view::npos) {
      fixed += state.replacement;
    } else {
      fixed += c;
    }
  }
  name = std::move(fixed);
}

}  // namespace vellumar
