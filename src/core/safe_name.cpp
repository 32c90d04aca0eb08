/*
 * Maps a raw name to one path component. Dots are replaced only when they make up the whole name:
 * "..a" stays, "a/.." becomes "a$..".
 */
#include "core/safe_name.h"

namespace vellumar {

std::string SafeComponent(std::string_view raw) {
  if (raw.empty() || raw == ".") return std::string(1, kSafeReplacement);
  if (raw == "..") return std::string(2, kSafeReplacement);
  std::string out(raw);
  for (char& c : out) {
    if (c == '/' || c == '\0') c = kSafeReplacement;
  }
  return out;
}

}  // namespace vellumar
