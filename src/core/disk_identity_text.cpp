/*
 * Turns raw identity bytes into trimmed printable text. Descriptor strings are cut at their NUL,
 * then tried as hex pairs with the plain text as fallback; the IDENTIFY serial skips the hex
 * attempt.
 */
#include "core/disk_identity_text.h"

#include "core/text.h"

namespace vellumar {
namespace {

bool Printable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }
bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// -1 marks a character that is no digit, which makes the caller give up the hex reading.
int HexDigit(char c) {
  if (Space(c)) return 0;
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The hex reading, or nullopt-like false when the text is not hex-encoded.
bool DecodeHex(std::string_view text, std::string& out) {
  if (text.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]);
    const int lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    const auto byte = static_cast<unsigned char>(hi << 4 | lo);
    // Blank padding ends up here: "4142" followed by two spaces gives 0x41, 0x42, 0x00 and reads
    // as "AB".
    if (byte == 0) continue;
    if (!Printable(byte)) return false;
    out += static_cast<char>(byte);
  }
  return true;
}

}  // namespace

std::string DecodeIdentityString(std::string_view text) {
  std::string hex;
  // After a failed decode hex may hold a partial result, so only text is used below.
  if (DecodeHex(text, hex)) return Trim(hex);
  for (const char c : text)
    if (!Printable(static_cast<unsigned char>(c))) return {};
  return Trim(text);
}

std::string DecodeDescriptorString(std::string_view descriptor, int64_t offset) {
  if (offset <= 0 || static_cast<uint64_t>(offset) >= descriptor.size()) return {};
  std::string_view text = descriptor.substr(static_cast<std::size_t>(offset));
  // Without a NUL, find returns npos and substr keeps the rest.
  text = text.substr(0, text.find('\0'));
  return DecodeIdentityString(text);
}

std::string SerialFromIdentify(ByteView identify) {
  std::string serial = identify.Text(20, 20);
  while (!serial.empty() && serial.back() == ' ') serial.pop_back();
  return Trim(serial);
}

}  // namespace vellumar
