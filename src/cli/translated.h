// The command line speaks the language of its environment's locale (LC_ALL, LC_MESSAGES, LANG):
// English under an English locale, otherwise the system's own Chinese texts.
#pragma once

#include <string>

#include "core/message_text.h"

namespace vellumar::cli {

// text in the command line's language.
std::string Translated(const MessageText& text);

}  // namespace vellumar::cli
