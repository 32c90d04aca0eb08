/*
 * Turns the raw name bytes of directory entries into UTF-8. Short names are cleaned of the deleted
 * mark and escape, trimmed and lower-cased while still in the OEM code page, and only then go
 * through OemDecoder. Long names are UTF-16 already and are pieced together from their entries
 * without the decoder.
 */
#include "fat/fat_names.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <vector>

#include "core/text.h"
#include "fat/fat_format.h"

namespace vellumar::fat {

OemDecoder::OemDecoder(std::string_view codePage) {
  const std::string name(codePage);
  iconv_t handle = iconv_open("UTF-8", name.c_str());
  if (handle != reinterpret_cast<iconv_t>(-1)) handle_ = handle;
}

OemDecoder::~OemDecoder() {
  if (handle_) iconv_close(static_cast<iconv_t>(handle_));
}

// The iconv handle carries conversion state between calls, so one decoder must not be used by two
// threads at once, although this method is const.
std::string OemDecoder::Decode(std::string_view bytes) const {
  std::string out;
  if (!handle_) {  // ASCII only
    for (const char c : bytes) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return out;
  }
  const iconv_t handle = static_cast<iconv_t>(handle_);
  iconv(handle, nullptr, nullptr, nullptr, nullptr);
  std::vector<char> input(bytes.begin(), bytes.end());
  char* in = input.data();
  std::size_t inLeft = input.size();
  char buffer[64];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(handle, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    // E2BIG only means the 64-byte buffer is full, and the loop goes on with the rest. On other
    // errors one input byte is dropped for a '?', which also guarantees that the loop ends.
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      out += '?';  // not in the code page, or cut short
      ++in;
      --inLeft;
      iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

namespace {

// Keeps at least one character, so a name of eight blanks becomes a single blank and not an empty
// string.
std::string TrimRight(std::string text) {
  while (text.size() > 1 && text.back() == ' ') text.pop_back();
  return text;
}

void Lower(std::string& text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The 11 raw bytes with the deleted mark and the 0x05 escape resolved; deleted is set when
// the first byte carried the mark.
std::string RawName(ByteView entry, bool& deleted) {
  std::string raw = entry.Text(entry::kName, 11);
  raw.resize(11, ' ');
  // Must come before the escape is resolved: a live name starting with 0x05 gets a real 0xE5 on
  // the next line and would otherwise pass for deleted.
  deleted = static_cast<uint8_t>(raw[0]) == entry::kDeletedMark;
  if (static_cast<uint8_t>(raw[0]) == entry::kEscapedE5) raw[0] = static_cast<char>(0xE5);
  return raw;
}

// Decodes the bytes; a deleted entry's lost first byte becomes '?'.
std::string DecodePart(std::string_view bytes, bool deletedFirst, const OemDecoder& decoder) {
  if (!deletedFirst || bytes.empty()) return decoder.Decode(bytes);
  return "?" + decoder.Decode(bytes.substr(1));
}

}  // namespace

// "README  " and "TXT" with both case flags set give "readme.txt", or "?eadme.txt" once deleted. A
// blank extension adds no dot.
std::string ShortFileName(ByteView entry, const OemDecoder& decoder) {
  bool deleted = false;
  const std::string raw = RawName(entry, deleted);
  const uint8_t caseFlags = entry.U8(entry::kCaseFlags);
  std::string base = TrimRight(raw.substr(0, 8));
  std::string extension = raw.substr(8, 3);
  while (!extension.empty() && extension.back() == ' ') extension.pop_back();
  if (caseFlags & entry::kLowerCaseName) Lower(base);
  if (caseFlags & entry::kLowerCaseExtension) Lower(extension);
  std::string name = DecodePart(base, deleted, decoder);
  if (!extension.empty()) name += "." + decoder.Decode(extension);
  return name;
}

std::string ShortFolderName(ByteView entry, const OemDecoder& decoder) {
  bool deleted = false;
  std::string raw = RawName(entry, deleted);
  const uint8_t caseFlags = entry.U8(entry::kCaseFlags);
  std::string base = raw.substr(0, 8);
  std::string extension = raw.substr(8, 3);
  if (caseFlags & entry::kLowerCaseName) Lower(base);
  if (caseFlags & entry::kLowerCaseExtension) Lower(extension);
  std::string name = TrimRight(base + extension);
  return DecodePart(name, deleted, decoder);
}

// Rotates the sum right by one bit and adds the next raw byte, modulo 256. After 0x41 the sum is
// 0x41; rotated it is 0xA0, and adding 0x42 gives 0xE2. Deletion changes the first byte, so a
// deleted entry no longer yields the stored value.
uint8_t ShortNameChecksum(ByteView entry) {
  uint8_t sum = 0;
  for (std::size_t i = 0; i < 11; ++i) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + entry.U8(i));
  return sum;
}

std::string AssembleLongName(ByteView run, std::size_t count) {
  std::vector<uint16_t> units;
  for (std::size_t i = 0; i < count; ++i) {
    const ByteView e = run.Sub(i * entry::kSize, entry::kSize);
    std::vector<uint16_t> piece;
    const auto take = [&](std::size_t offset, std::size_t n, bool optional) {
      // A part past the name's end is filled with 0xFFFF and has no terminator to stop at. For
      // "report" the first part gives "repor", the second "t" and then a 0, and the third is
      // skipped here.
      if (optional && e.U32Le(offset) == 0xFFFFFFFF) return;
      for (std::size_t k = 0; k < n; ++k) {
        const uint16_t unit = e.U16Le(offset + 2 * k);
        if (unit == 0) break;
        piece.push_back(unit);
      }
    };
    take(long_entry::kChars1, 5, false);
    take(long_entry::kChars2, 6, true);
    take(long_entry::kChars3, 2, true);
    // The last piece of the name comes first on disk, so each further piece goes in front. A
    // 20-character name has characters 14 to 20 in its first entry and 1 to 13 in its second.
    units.insert(units.begin(), piece.begin(), piece.end());
  }
  std::vector<std::byte> bytes;
  bytes.reserve(units.size() * 2);
  for (const uint16_t unit : units) {
    bytes.push_back(static_cast<std::byte>(unit & 0xFF));
    bytes.push_back(static_cast<std::byte>(unit >> 8));
  }
  return Utf16LeToUtf8(ByteView(bytes), units.size());
}

}  // namespace vellumar::fat
