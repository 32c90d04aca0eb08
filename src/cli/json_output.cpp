/*
 * Turns JSON values into text without line breaks (indent -1) and prints each as one
 * newline-terminated line.
 */
#include "cli/json_output.h"

#include <cstdio>

namespace vellumar::cli {

std::string JsonText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

void PrintJson(const Json& value) {
  const std::string text = JsonText(value);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace vellumar::cli
