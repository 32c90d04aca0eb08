/*
 * Converts between FAT date and time words and seconds since 1970, and takes the extension from a
 * name.
 */
#include "fat/fat_node.h"

#include <cctype>
#include <chrono>

namespace vellumar::fat {

int64_t FatTimeToSeconds(uint16_t date, uint16_t time) {
  const unsigned month = (date >> 5) & 15;
  const unsigned day = date & 31;
  if (date == 0 || month == 0 || month > 12 || day == 0) return 0;
  using namespace std::chrono;
  const year_month_day ymd{year{1980 + (date >> 9)}, std::chrono::month{month}, std::chrono::day{day}};
  // A day past the end of its month is not rejected but rolls over: 31 April counts as 1 May.
  const int64_t days = sys_days(ymd).time_since_epoch().count();
  return days * 86400 + int64_t{time >> 11} * 3600 + int64_t{(time >> 5) & 63} * 60 + int64_t{time & 31} * 2;
}

uint16_t FatDateOf(int64_t seconds) {
  using namespace std::chrono;
  const year_month_day ymd{sys_days{days{seconds / 86400}}};
  const int y = static_cast<int>(ymd.year()) - 1980;
  if (y < 0) return 0;
  // The year field has seven bits, so 2107 is the last year it can hold; a later time gives
  // 0xFFFF, which no date word exceeds.
  if (y > 127) return 0xFFFF;
  return static_cast<uint16_t>((y << 9) | (static_cast<unsigned>(ymd.month()) << 5) | static_cast<unsigned>(ymd.day()));
}

std::string FatExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
  // A name like ".profile" has no extension, though the line above has just taken "profile".
  if (dot == 0) extension.clear();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace vellumar::fat
