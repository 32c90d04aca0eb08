// The width of the terminal a stream goes to.
#pragma once

namespace vellumar::cli {

// COLUMNS when it holds a positive number, else the width of the terminal on fd, else 80.
int TerminalColumns(int fd);

}  // namespace vellumar::cli
