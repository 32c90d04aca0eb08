/*
 * Carries a node's permission bits, times and extended attributes over to what was written for it,
 * through descriptors or a name relative to a folder descriptor. Failures to set mode or times are
 * not reported; a refused attribute is.
 */
#include "recover/kept_attributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace vellumar {

namespace {

// Zero in both fields counts as no times recorded; if just one is zero, that one is still applied,
// as 1970.
bool HasTimes(const FsNode& node) { return node.accessTime != 0 || node.modifyTime != 0; }

void Times(const FsNode& node, timespec (&times)[2]) {
  times[0] = {static_cast<time_t>(node.accessTime), 0};
  times[1] = {static_cast<time_t>(node.modifyTime), 0};
}

}  // namespace

// Drops the set-user-ID, set-group-ID and sticky bits: 04755 gives 0755.
uint16_t KeptPermissions(const FsNode& node) { return node.mode & 0777; }

void KeepModeAndTimes(int fd, const FsNode& node, bool permissionsGiven) {
  // A mode without type bits is taken as not recorded; applying its zero would remove all access.
  if (!permissionsGiven && (node.mode & node_mode::kTypeMask) != 0) ::fchmod(fd, KeptPermissions(node));
  if (!HasTimes(node)) return;
  timespec times[2];
  Times(node, times);
  ::futimens(fd, times);
}

// Works by name and without following, so the link itself is stamped and not its target.
void KeepLinkTimes(int dirFd, const std::string& name, const FsNode& node) {
  if (!HasTimes(node)) return;
  timespec times[2];
  Times(node, times);
  ::utimensat(dirFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::string CopyUserAttributes(int fd, const std::vector<std::pair<std::string, std::string>>& attributes) {
  std::string refused;
  for (const auto& [name, value] : attributes) {
    const std::string full = "user." + name;
    // A refusal does not stop the loop; the first error text is kept, and an empty result means
    // every attribute was set.
    if (::fsetxattr(fd, full.c_str(), value.data(), value.size(), 0) != 0 && refused.empty()) {
      refused = std::strerror(errno);
    }
  }
  return refused;
}

}  // namespace vellumar
