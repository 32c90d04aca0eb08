// Targets of symbolic links: inline in the data fork, or in blocks of their own (v5 blocks
// open with a 56-byte "XSLM" header).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/volume_view.h"
#include "xfs/inode.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

// Longest target XFS stores.
inline constexpr uint64_t kMaxSymlinkTarget = 1024;

// The target's bytes; nullopt when the inode is no readable link.
std::optional<std::string> ReadSymlinkTarget(const CXfsVolume& volume, const VolumeView& view, const XfsInode& inode,
                                             uint64_t inodeNumber);

}  // namespace vellumar
