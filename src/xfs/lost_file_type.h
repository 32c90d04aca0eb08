// The extension a nameless file gets from its first bytes: JPEG, PNG, PDF, ZIP and the
// Office documents inside one, plain text; none when the bytes say nothing.
#pragma once

#include <string>

#include "core/byte_view.h"

namespace vellumar {

// ".jpg", ".png", ".pdf", ".docx", ".xlsx", ".pptx", ".zip", ".txt" or "".
std::string GuessExtension(ByteView firstBytes);

}  // namespace vellumar
