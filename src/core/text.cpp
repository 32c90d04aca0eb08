/*
 * Turns UTF-16LE units and code points into UTF-8, strips blanks and formats byte counts. The
 * status bar and statistics texts share one helper and differ only in what they show for counts it
 * declines; SizeText chooses its unit by thresholds on the value in GB.
 */
#include "core/text.h"

#include <cstdio>

namespace vellumar {

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Utf16LeToUtf8(ByteView bytes, std::size_t maxUnits) {
  std::string out;
  // An odd last byte is no full unit and is ignored.
  const std::size_t units = std::min(maxUnits, bytes.size() / 2);
  for (std::size_t i = 0; i < units; ++i) {
    uint32_t u = bytes.U16Le(2 * i);
    if (u == 0) break;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const uint32_t lo = bytes.U16Le(2 * (i + 1));
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++i;
        continue;
      }
    }
    // Reached by a lone low surrogate, or a high one with no low one after it, also when maxUnits
    // cuts the pair. Only this unit is consumed; the next is decoded on its own.
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
    AppendUtf8(out, u);
  }
  return out;
}

std::string Trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; };
  std::size_t a = 0, b = text.size();
  while (a < b && blank(text[a])) ++a;
  while (b > a && blank(text[b - 1])) --b;
  return std::string(text.substr(a, b - a));
}

// 50 MiB is about 0.049 GB and gives "50.0 MB"; 200 MiB is about 0.195 GB and gives "0.2 GB".
std::string SizeText(uint64_t bytes) {
  const double b = static_cast<double>(bytes);
  const double g = b / (1024.0 * 1024.0 * 1024.0);
  char buf[64];
  if (g > 0.0001 && g < 0.1)
    std::snprintf(buf, sizeof buf, "%.1f MB", b / (1024.0 * 1024.0));
  else if (g < 0.0001)
    std::snprintf(buf, sizeof buf, "%.1f KB", b / 1024.0);
  else
    std::snprintf(buf, sizeof buf, "%.1f GB", g);
  return buf;
}

namespace {

// Divides by 1024 while the value is 1 or more: 0 bytes give 0, 1 to 1023 give 1 (B), 1024
// gives 2 (KB) … 5 is TB. Writes the one-decimal text for units 1 to 5; false for the others.
bool UnitSizeText(uint64_t bytes, std::string& out) {
  static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  int k = 0;
  double shown = value;
  while (value >= 1.0) {
    // Keeps the value before the last division: 1536 goes to 1.5, then below 1, so k is 2 and the
    // text "1.5KB".
    shown = value;
    value /= 1024.0;
    ++k;
  }
  if (k < 1 || k > 5) return false;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f%s", shown, kUnits[k - 1]);
  out = buf;
  return true;
}

}  // namespace

std::string StatusBarSizeText(uint64_t bytes) {
  std::string text;
  if (!UnitSizeText(bytes, text)) text = std::to_string(bytes);
  return text;
}

std::string StatisticsSizeText(uint64_t bytes) {
  std::string text;
  if (!UnitSizeText(bytes, text)) text = "0B";
  return text;
}

}  // namespace vellumar
