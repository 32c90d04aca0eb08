// Output files and folders: created exclusively, never replacing and never following a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <utility>

#include "xfs/save_node.h"

namespace vellumar {

namespace {

// Candidates after the first: a.txt → a.txt0.txt, a.txt1.txt …; data → data0, data1 …
// The extension is looked for in the last path component only.
constexpr unsigned kMaxCandidates = 100000;

std::string Candidate(const std::string& path, unsigned k) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + std::to_string(k);
  return path + std::to_string(k) + path.substr(dot);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string(slash == 0 ? "/" : ".") : path.substr(0, slash);
}

// Tries create (returning 0 or an errno) on the path and its sequence until a name is free;
// the folder chain is created once when missing.
bool CreateUnique(const std::string& path, const std::function<int(const std::string&)>& create,
                  std::string& chosen) {
  bool madeFolder = false;
  for (unsigned k = 0; k <= kMaxCandidates;) {
    const std::string name = k == 0 ? path : Candidate(path, k - 1);
    const int error = create(name);
    if (error == 0) {
      chosen = name;
      return true;
    }
    if (error == ENOENT && !madeFolder) {
      madeFolder = true;
      if (!CreateDirectoryPath(FolderOf(path))) return false;
      continue;
    }
    if (error != EEXIST) return false;
    ++k;
  }
  return false;
}

}  // namespace

DestinationFile::~DestinationFile() { Close(); }

DestinationFile::DestinationFile(DestinationFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

DestinationFile& DestinationFile::operator=(DestinationFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

bool DestinationFile::Close() {
  if (fd_ < 0) return true;
  const int result = ::close(fd_);
  fd_ = -1;
  return result == 0;
}

bool OpenDestinationFile(DestinationFile& file, const std::string& path) {
  file.Close();
  int fd = -1;
  const bool ok = CreateUnique(path, [&](const std::string& name) {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    return fd >= 0 ? 0 : errno;
  }, file.path_);
  if (ok) file.fd_ = fd;
  return ok;
}

bool CreateDestinationLink(const std::string& path, const std::string& target, std::string* chosen) {
  std::string made;
  const bool ok = CreateUnique(path, [&](const std::string& name) {
    return ::symlink(target.c_str(), name.c_str()) == 0 ? 0 : errno;
  }, made);
  if (ok && chosen) *chosen = made;
  return ok;
}

bool CreateDirectoryPath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (!prefix.empty()) ::mkdir(prefix.c_str(), 0755);
    if (slash == std::string::npos) break;
  }
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace vellumar
