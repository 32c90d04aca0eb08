// Extended attributes of an XFS inode. In its literal area (the short-form attribute fork,
// di_aformat 1): header be16 totsize, u8 count, u8 pad; entries u8 namelen, u8 valuelen,
// u8 flags, name, value. Flags 0x02 (trusted), 0x04 (security) and 0x08 (parent pointer)
// mark other namespaces; 0x80 an entry not completely set. Larger sets live in blocks of the
// attribute fork (di_aformat 2 or 3: attribute_fork.h).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/byte_view.h"
#include "core/volume_view.h"
#include "fs/fs_engine.h"
#include "xfs/inode.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

using XfsAttributes = std::vector<std::pair<std::string, std::string>>;

// The user-namespace entries (name without "user.", value) of a short-form fork; the walk
// ends at totsize, at the count, or where an entry would pass the fork's end. damaged, when
// given, is set when the walk ended before the count.
XfsAttributes DecodeShortformUserAttributes(ByteView fork, bool* damaged = nullptr);

// The user attributes the decoded inode holds itself: none (no attribute fork, or an empty
// one), its short-form entries, or why its fork cannot be read; nullopt when they lie in
// blocks of the attribute fork.
std::optional<NodeAttributes> UserAttributesInInode(const XfsInode& inode);

// The user attributes of the inode inodeNumber, whose sb.inodeSize bytes are inode, whatever
// the form of its attribute fork: short form in the inode, or leaf and node blocks (and
// remote values) read through view.
NodeAttributes ReadUserAttributes(const CXfsVolume& volume, const VolumeView& view, ByteView inode,
                                  uint64_t inodeNumber);

}  // namespace vellumar
