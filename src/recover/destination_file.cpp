// Output files and folders: made relative to open folder handles, created exclusively, never
// replacing and never following a link.
#include "recover/destination_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <utility>

namespace vellumar {

namespace {

// Candidates after the first: a.txt → a.txt0.txt, a.txt1.txt …; data → data0, data1 …
constexpr unsigned kMaxCandidates = 100000;

// A candidate whose name would pass the 255-byte limit of a name keeps its counter and
// extension and loses the end of the name before them (never half a UTF-8 character).
constexpr std::size_t kMaxNameBytes = 255;

std::string Candidate(const std::string& name, unsigned k) {
  const std::size_t dot = name.rfind('.');
  std::string suffix = std::to_string(k);
  if (dot != std::string::npos && suffix.size() + name.size() - dot < kMaxNameBytes) suffix += name.substr(dot);
  std::size_t keep = name.size();
  if (keep + suffix.size() > kMaxNameBytes) {
    keep = kMaxNameBytes - suffix.size();
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  }
  return name.substr(0, keep) + suffix;
}

// Tries create (returning 0 or an errno) on name and its sequence until a name is free.
bool CreateUnique(const std::string& name, const std::function<int(const std::string&)>& create, std::string& chosen) {
  for (unsigned k = 0; k <= kMaxCandidates; ++k) {
    const std::string candidate = k == 0 ? name : Candidate(name, k - 1);
    const int error = create(candidate);
    if (error == 0) {
      chosen = candidate;
      return true;
    }
    errno = error;
    if (error != EEXIST) return false;
  }
  return false;
}

int OpenFolderAt(int dirFd, const char* name) {
  return ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The process's file mode creation mask as /proc shows it (umask cannot read it without
// setting it, under the other threads' feet); every bit when it cannot be read, so that no
// permission is taken as given.
uint16_t CreationMask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<uint16_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 07777;
}

}  // namespace

DestinationFolder::DestinationFolder(int fd, std::string path, uint16_t creationMask)
    : fd_(fd),
      path_(std::move(path)),
      creationMask_(creationMask),
      // Where a folder's ACL cannot be read, it may have one.
      defaultAcl_(::fgetxattr(fd, "system.posix_acl_default", nullptr, 0) >= 0 ||
                  (errno != ENODATA && errno != ENOTSUP)) {}

bool DestinationFolder::GivesPermissions(uint16_t permissions) const {
  return !defaultAcl_ && (permissions & creationMask_) == 0;
}

DestinationFolder::~DestinationFolder() {
  if (onClose_) onClose_(fd_);
  ::close(fd_);
}

std::shared_ptr<DestinationFolder> DestinationFolder::OpenRoot(const std::string& path) {
  if (!CreateDirectoryPath(path)) return nullptr;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::shared_ptr<DestinationFolder>(new DestinationFolder(fd, path, CreationMask()));
}

std::shared_ptr<DestinationFolder> DestinationFolder::MakeChild(const std::string& name) const {
  if (::mkdirat(fd_, name.c_str(), 0755) != 0 && errno != EEXIST) return nullptr;
  const int fd = OpenFolderAt(fd_, name.c_str());
  if (fd < 0) return nullptr;
  return std::shared_ptr<DestinationFolder>(new DestinationFolder(fd, PathOf(name), creationMask_));
}

DestinationFile::~DestinationFile() { Close(); }

DestinationFile::DestinationFile(DestinationFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      folder_(std::move(other.folder_)),
      name_(std::move(other.name_)),
      path_(std::move(other.path_)) {}

DestinationFile& DestinationFile::operator=(DestinationFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    folder_ = std::move(other.folder_);
    name_ = std::move(other.name_);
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

void DestinationFile::Remove() {
  Close();
  if (folder_ && !name_.empty()) ::unlinkat(folder_->fd(), name_.c_str(), 0);
}

bool OpenDestinationFile(DestinationFile& file, std::shared_ptr<DestinationFolder> folder, const std::string& name,
                         uint16_t permissions) {
  file.Close();
  int fd = -1;
  std::string chosen;
  const bool ok = CreateUnique(
      name,
      [&](const std::string& candidate) {
        fd = ::openat(folder->fd(), candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      permissions);
        return fd >= 0 ? 0 : errno;
      },
      chosen);
  if (!ok) return false;
  file.fd_ = fd;
  file.path_ = folder->PathOf(chosen);
  file.name_ = std::move(chosen);
  file.folder_ = std::move(folder);
  return true;
}

bool CreateDestinationLink(const DestinationFolder& folder, const std::string& name, const std::string& target,
                           std::string* chosen) {
  std::string made;
  const bool ok = CreateUnique(
      name,
      [&](const std::string& candidate) {
        return ::symlinkat(target.c_str(), folder.fd(), candidate.c_str()) == 0 ? 0 : errno;
      },
      made);
  if (ok && chosen) *chosen = made;
  return ok;
}

bool CreateDestinationHardLink(const DestinationFolder& existingFolder, const std::string& existing,
                               const DestinationFolder& folder, const std::string& name, std::string* chosen) {
  std::string made;
  const bool ok = CreateUnique(
      name,
      [&](const std::string& candidate) {
        // No AT_SYMLINK_FOLLOW: a link in existing's place is linked as itself, never followed.
        return ::linkat(existingFolder.fd(), existing.c_str(), folder.fd(), candidate.c_str(), 0) == 0 ? 0 : errno;
      },
      made);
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
