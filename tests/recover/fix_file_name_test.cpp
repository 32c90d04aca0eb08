/*
 * Feeds FixFileName raw names and compares the string it edits in place: each forbidden character,
 * and each byte outside valid UTF-8, becomes the state's replacement.
 */
#include "recover/fix_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumar {
namespace {

TEST(FixFileName, ReplacesWhatTheDestinationCannotHold) {
  // The \xff literal is split because a hex escape would take the following a as another digit.
  const struct {
    std::string raw, fixed;
  } cases[] = {
      {"a:b?.txt", "a$b$.txt"},
      {"<>|*\"\\/", "$$$$$$$"},
      {"plain name.doc", "plain name.doc"},
      {"文件.txt", "文件.txt"},
      {"\xff"
       "a\xc3",
       "$a$"},                       // bytes no UTF-8 sequence holds
      {"\xc0\xaf", "$$"},            // overlong "/"
      {"\xed\xa0\x80", "$$$"},       // a surrogate
      {"\xf4\x90\x80\x80", "$$$$"},  // above U+10FFFF
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"", ""},
  };
  // The default state replaces with $, once per bad byte, so a three-byte surrogate gives $$$.
  const DamagedNameState state;
  for (const auto& c : cases) {
    std::string name = c.raw;
    FixFileName(name, state);
    EXPECT_EQ(name, c.fixed) << c.raw;
  }
}

TEST(FixFileName, UsesTheStatesReplacement) {
  std::string name = "a:b";
  FixFileName(name, DamagedNameState{"_"});
  EXPECT_EQ(name, "a_b");
}

}  // namespace
}  // namespace vellumar
