#include "browse/node_text.h"

#include <charconv>
#include <cstdio>

namespace vellumar {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t length;
  uint32_t cp;
  if ((c & 0xE0) == 0xC0) {
    length = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    length = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    length = 4;
    cp = c & 0x07;
  } else
    return 0;
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string ConvertName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  auto escape = [&](unsigned char byte) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    out += hex;
  };
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    const std::size_t n = Utf8SequenceLength(name, i);
    if (n == 0 || c < 0x20 || c == 0x7F || c == '/') {
      escape(c);
      ++i;
    } else if (n == 2 && c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0) {
      // C1 control characters (U+0080-U+009F)
      escape(c);
      escape(static_cast<unsigned char>(name[i + 1]));
      i += 2;
    } else if (c == '\\') {
      out += "\\\\";
      ++i;
    } else {
      out.append(name, i, n);
      i += n;
    }
  }
  return out;
}

std::string FormatNodeTime(int64_t seconds) {
  // Civil date from days since 1970-01-01 (proleptic Gregorian, valid for negative days).
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  // Written by hand: listings format millions of times, and printf is the slow part of that.
  char text[40];
  char* end = std::to_chars(text, text + sizeof text, year).ptr;
  auto twoDigits = [&end](char separator, int64_t value) {
    *end++ = separator;
    *end++ = static_cast<char>('0' + value / 10);
    *end++ = static_cast<char>('0' + value % 10);
  };
  twoDigits('-', month);
  twoDigits('-', day);
  twoDigits(' ', rest / 3600);
  twoDigits(':', rest % 3600 / 60);
  twoDigits(':', rest % 60);
  return std::string(text, end);
}

const char* NodeTypeText(const FsNode& node) {
  switch (node.NodeType()) {
    case node_type::kFolder: return "folder";
    case node_type::kFile: return "file";
    case node_type::kDeletedFolder: return "deleted-folder";
    case node_type::kDeletedFile: return "deleted-file";
    default: return "unknown";
  }
}

}  // namespace vellumar
