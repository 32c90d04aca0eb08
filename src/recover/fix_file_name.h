// Output names of the FAT writer made valid for the destination's file system.
#pragma once

#include <string>

namespace vellumar {

// State of the damaged-name check; both FAT routes use "$".
struct DamagedNameState {
  std::string replacement = "$";
};

// Changes name in place, never declines it: what the system's code page (UTF-8 here) cannot
// hold becomes "?" (each byte that is not part of a valid UTF-8 sequence), then every "?",
// "/", ":", "*", "\", '"', "<", ">" and "|" becomes the replacement. "a:b?.txt" → "a$b$.txt".
void FixFileName(std::string& name, const DamagedNameState& state);

}  // namespace vellumar
