/*
 * Runs raw names through SafeComponent and compares whole results: each slash or zero byte becomes
 * '$', while dots are replaced only when the entire name is "." or "..", so "../etc" keeps its
 * dots.
 */
#include "core/safe_name.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumar {
namespace {

TEST(SafeComponent, ReplacesWhatCouldLeaveTheFolder) {
  const struct {
    std::string raw;
    std::string safe;
  } cases[] = {
      {"", "$"},
      {".", "$"},
      {"..", "$$"},
      {"...", "..."},
      {"../etc", "..$etc"},
      {"/", "$"},
      {"a/b/c", "a$b$c"},
      {std::string("a\0b", 3), "a$b"},
      {".hidden", ".hidden"},
      {"\xff\xfe raw", "\xff\xfe raw"},
      {"名前.txt", "名前.txt"},
      {"a\\b", "a\\b"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeComponent(c.raw), c.safe) << c.raw;
}

}  // namespace
}  // namespace vellumar
