// The progress bar draws on a terminal only, and never when quiet.
#include "cli/terminal_progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

namespace vellumar::cli {
namespace {

// What TerminalProgress wrote to stderr while stderr was the slave side of a pseudo-terminal
// (or, with terminal false, a pipe).
template <typename Work>
std::string CaptureStderr(bool terminal, Work work) {
  int readFd = -1, writeFd = -1;
  if (terminal) {
    if (openpty(&readFd, &writeFd, nullptr, nullptr, nullptr) != 0) return "no pty";
  } else {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    readFd = fds[0];
    writeFd = fds[1];
  }
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  dup2(writeFd, STDERR_FILENO);
  work();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(writeFd);
  fcntl(readFd, F_SETFL, O_NONBLOCK);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(readFd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  close(readFd);
  return out;
}

void Report(bool quiet) {
  TerminalProgress progress(quiet);
  progress.BeginRange(10, 0);
  progress.SetPosition(5);
  progress.SetStatus("展开分区文件");
}

TEST(TerminalProgress, DrawsOnATerminalOnly) {
  const std::string shown = CaptureStderr(true, [] { Report(false); });
  EXPECT_NE(shown.find("[###############...............] 50% 展开分区文件"), std::string::npos) << shown;
  EXPECT_NE(shown.rfind("\r\033[K"), std::string::npos);       // the bar is erased at the end
  EXPECT_EQ(CaptureStderr(true, [] { Report(true); }), "");    // --quiet
  EXPECT_EQ(CaptureStderr(false, [] { Report(false); }), "");  // stderr redirected
}

}  // namespace
}  // namespace vellumar::cli
