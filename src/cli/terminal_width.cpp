/*
 * Finds a width by trying the environment, then the terminal, then a fixed default, so the result
 * is positive.
 */
#include "cli/terminal_width.h"

#include <sys/ioctl.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace vellumar::cli {

int TerminalColumns(int fd) {
  if (const char* columns = std::getenv("COLUMNS")) {
    int n = 0;
    const char* end = columns + std::strlen(columns);
    const auto [at, error] = std::from_chars(columns, end, n);
    // The whole text must be a number: "120x" is ignored.
    if (error == std::errc{} && at == end && n > 0) return n;
  }
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

}  // namespace vellumar::cli
