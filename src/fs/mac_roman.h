// Mac OS Roman, the character set of HFS volume names and Apple map texts.
#pragma once

#include <string>

#include "core/byte_view.h"

namespace vellumar {

// Mac Roman bytes to UTF-8; ends at the first NUL.
std::string MacRomanToUtf8(ByteView bytes);

}  // namespace vellumar
