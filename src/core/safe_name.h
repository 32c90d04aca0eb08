// Names read from a disk become path components only through this rule.
#pragma once

#include <string>
#include <string_view>

namespace vellumar {

// The replacement character of the system.
inline constexpr char kSafeReplacement = '$';

// One path component that cannot climb out of the destination folder: "/" and NUL become
// "$", "." becomes "$", ".." becomes "$$", an empty name becomes "$"; every other byte is kept.
std::string SafeComponent(std::string_view raw);

}  // namespace vellumar
