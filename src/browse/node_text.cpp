/*
 * Turns a node's raw name, time and type into the text shown for them. The conversions share no
 * state, and the time is worked out in integer arithmetic alone, with no locale or time zone.
 */
#include "browse/node_text.h"

#include <charconv>
#include <cstdio>

#include "browse/utf8_decode.h"

namespace vellumar {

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
    const std::size_t n = DecodeUtf8At(name, i).length;
    // n == 0 is a byte that starts no valid sequence. It is escaped alone and the scan resumes at
    // the next byte, so valid characters after it are kept.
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
  // Division rounds towards zero, so a time before 1970 can leave a negative rest: -1 gives day 0
  // and rest -1, turned into day -1 and 86399, shown as 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Years are counted from 1 March here, which puts the leap day last. For second 0: z = 719468,
  // era = 4, doe = 135080, yoe = 369, doy = 306, mp = 10, so day 1, month 1 and year 369 + 1600 +
  // 1 = 1970.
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
