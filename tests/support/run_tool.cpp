/*
 * Runs external programs for the tests and edits the image files they work on. RunTool gives the
 * child three temporary files as stdin, stdout and stderr, waits for it, then reads the two
 * outputs back into a ToolResult. HaveTool and RunTool look programs up in the same ToolPath list,
 * so a tool reported present is also found when run. Sha256 is built on RunTool; the other file
 * helpers use the file system directly.
 */
#include "support/run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace vellumar::test {
namespace {

// The two sbin directories come last, so a program in the caller's own PATH wins.
std::string ToolPath() {
  const char* p = std::getenv("PATH");
  return std::string(p ? p : "/usr/bin:/bin") + ":/usr/sbin:/sbin";
}

std::string Slurp(int fd) {
  std::string out;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

}  // namespace

bool HaveTool(const std::string& name) {
  std::stringstream dirs(ToolPath());
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

ToolResult RunTool(const std::vector<std::string>& argv, const std::string& input) {
  ToolResult result;
  // Files instead of pipes let the tool write any amount without blocking on a reader. Their names
  // are unlinked at once, so they vanish when the last descriptor closes.
  char outTmpl[] = "/tmp/vellumar-tool-out-XXXXXX";
  char errTmpl[] = "/tmp/vellumar-tool-err-XXXXXX";
  char inTmpl[] = "/tmp/vellumar-tool-in-XXXXXX";
  const int outFd = ::mkstemp(outTmpl);
  const int errFd = ::mkstemp(errTmpl);
  const int inFd = ::mkstemp(inTmpl);
  ::unlink(outTmpl);
  ::unlink(errTmpl);
  ::unlink(inTmpl);
  // The child shares this descriptor's offset, so it must be rewound after the write; with no
  // input the tool meets end of file at once.
  if (!input.empty() && ::write(inFd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    throw std::runtime_error("cannot stage tool input");
  ::lseek(inFd, 0, SEEK_SET);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inFd, 0);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string pathVar = "PATH=" + ToolPath();
  std::vector<char*> env;
  // PATH is replaced rather than added to, so programs the tool itself starts are looked up in the
  // same list.
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 5) != "PATH=") env.push_back(*e);
  env.push_back(const_cast<char*>(pathVar.c_str()));
  env.push_back(nullptr);

  // posix_spawnp searches the PATH of the caller, so resolve the program here.
  std::string program = argv.at(0);
  if (program.find('/') == std::string::npos) {
    std::stringstream dirs(ToolPath());
    std::string dir;
    while (std::getline(dirs, dir, ':'))
      if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) {
        program = dir + "/" + program;
        break;
      }
  }
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), env.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal is reported as a shell does: SIGKILL (9) gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  ::lseek(outFd, 0, SEEK_SET);
  ::lseek(errFd, 0, SEEK_SET);
  result.out = Slurp(outFd);
  result.err = Slurp(errFd);
  ::close(outFd);
  ::close(errFd);
  ::close(inFd);
  return result;
}

// ftruncate extends the emptied file without writing data, so it reads as zeros.
void MakeSparseFile(const std::string& path, unsigned long long bytes) {
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(bytes)) != 0) throw std::runtime_error("cannot make " + path);
  ::close(fd);
}

void WriteAt(const std::string& path, unsigned long long offset, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  // A short write counts as a failure too.
  if (fd < 0 ||
      ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("cannot write " + path);
  ::close(fd);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Sha256(const std::string& path) {
  const ToolResult r = RunTool({"sha256sum", path});
  // The digest is the first 64 characters, before the file name; a run without output gives "".
  return r.out.substr(0, 64);
}

}  // namespace vellumar::test
