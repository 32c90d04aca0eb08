// Name patterns of the volume search: "*" stands for any run of characters, "?" for one, and
// letters match without regard to case. A pattern without either wildcard finds the names that
// contain it. Names are raw bytes: valid UTF-8 is compared by character, every byte of an
// invalid sequence is one character of its own that only a wildcard matches.
#pragma once

#include <string>
#include <string_view>

namespace vellumar {

class NamePattern {
 public:
  // text: the pattern as typed (UTF-8). Surrounding spaces are not part of it.
  explicit NamePattern(std::string_view text = {});

  // True for a pattern that matches every name (empty, or only "*").
  bool MatchesAll() const { return matchesAll_; }
  bool Matches(std::string_view name) const;

 private:
  std::u32string units_;  // folded characters, '*' and '?' as wildcards
  bool matchesAll_ = true;
};

// The character the comparison uses for c: lower case for the letters of the Latin, Greek
// and Cyrillic alphabets and of the full-width Latin forms; every other character itself.
char32_t FoldCase(char32_t c);

}  // namespace vellumar
