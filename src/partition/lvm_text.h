// The LVM2 metadata text format: sections `name { … }`, `key = value` pairs whose values are
// numbers, strings, bare words or lists `[ v, … ]`, and `#` comments to the end of the line.
// Layout and spacing carry no meaning.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellumar {

struct LvmValue {
  enum class Kind { kNumber, kFloat, kString, kWord, kList };
  Kind kind = Kind::kWord;
  int64_t number = 0;           // kNumber
  std::string text;             // kString (escapes resolved), kWord and kFloat as written
  std::vector<LvmValue> items;  // kList; items are never lists themselves

  // The value as an unsigned number; nullopt unless a number at or above 0.
  std::optional<uint64_t> Unsigned() const;
};

struct LvmSection {
  std::string name;
  std::vector<std::pair<std::string, LvmValue>> keys;  // in text order
  std::vector<LvmSection> sections;                    // in text order

  // First key or child section of that name; nullptr when there is none.
  const LvmValue* Find(std::string_view key) const;
  const LvmSection* Child(std::string_view name) const;
  // Typed helpers: the string of a string key, a number key as unsigned; empty/nullopt otherwise.
  std::string String(std::string_view key) const;
  std::optional<uint64_t> Unsigned(std::string_view key) const;
};

struct LvmTextParse {
  LvmSection root;    // top-level keys and sections (the volume group is a section of it)
  bool ok = false;    // false: the text broke off or held a syntax error; root keeps what was read
  std::string error;  // what went wrong, with the byte offset
};

// Parses text up to its end or its first NUL. Sections nest at most kLvmMaxDepth deep.
inline constexpr int kLvmMaxDepth = 32;
LvmTextParse ParseLvmText(std::string_view text);

}  // namespace vellumar
