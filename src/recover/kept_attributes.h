// What a recovered file keeps of its node besides its bytes: permission bits, access and
// modification times, and the extended attributes of the user namespace, each where the
// destination supports it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fs/fs_node.h"

namespace vellumar {

// The permission bits a recovered item takes: read, write and execute only. Set-user-id,
// set-group-id and sticky bits read from a disk are never given to a file this process owns.
uint16_t KeptPermissions(const FsNode& node);

// Gives the open file or folder fd the node's permission bits (where the file system keeps
// any, unless permissionsGiven: the item was created with them) and its access and
// modification times (where it has them). A destination that has no such things refuses
// quietly: nothing is reported.
void KeepModeAndTimes(int fd, const FsNode& node, bool permissionsGiven = false);

// The same for a link named name in the open folder dirFd: its times only.
void KeepLinkTimes(int dirFd, const std::string& name, const FsNode& node);

// Sets each attribute (name without "user.", value) on the open file fd. Returns the reason
// of the first one the destination refused, empty when all were kept.
std::string CopyUserAttributes(int fd, const std::vector<std::pair<std::string, std::string>>& attributes);

}  // namespace vellumar
