// Display texts of nodes: raw names shown without losing distinctness, times as UTC calendar text.
#include "browse/node_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumar {
namespace {

TEST(NodeTimeText, CalendarInUtc) {
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "1970-01-01 00:00:00"},  {951782400, "2000-02-29 00:00:00"},  {4107542399, "2100-02-28 23:59:59"},
      {-1, "1969-12-31 23:59:59"}, {1700000000, "2023-11-14 22:13:20"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNodeTime(c.seconds), c.text) << c.seconds;
}

TEST(NodeName, DisplayEscapesInvalidUtf8ControlsSlashAndBackslash) {
  const struct {
    std::string raw;
    std::string shown;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"名前", "名前"},
      {"a\\b", "a\\\\b"},
      {"bad\xff", "bad\\xFF"},
      {"\xc3(\\", "\\xC3(\\\\"},
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate is no UTF-8
      {"tab\there\n", "tab\\x09here\\x0A"},
      {"a/b", "a\\x2Fb"},
      {std::string("nul\0", 4), "nul\\x00"},
      {"del\x7f", "del\\x7F"},
      {"c1\xc2\x85", "c1\\xC2\\x85"},    // NEL, a C1 control
      {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},  // U+00A0 is printable
  };
  for (const auto& c : cases) {
    FsNode n;
    n.name = c.raw;
    EXPECT_EQ(DisplayName(n), c.shown);
  }
}

}  // namespace
}  // namespace vellumar
