/*
 * Finds an inode's user attributes by the form of its attribute fork. Short-form entries are
 * decoded straight from the inode's bytes; for extents or btree format the work passes to
 * ReadAttributeFork. UserAttributesInInode makes that choice without reading the volume, so it
 * also serves callers that only want to know what the inode itself settles.
 */
#include "xfs/attributes.h"

#include <algorithm>

#include "xfs/attribute_fork.h"
#include "xfs/inode.h"
#include "xfs/xfs_engine.h"
#include "xfs/xfs_format.h"

namespace vellumar {

namespace {

constexpr uint8_t kOtherNamespaces = 0x02 | 0x04 | 0x08;
constexpr uint8_t kIncomplete = 0x80;
constexpr std::size_t kHeader = 4;
constexpr std::size_t kEntryHeader = 3;

}  // namespace

XfsAttributes DecodeShortformUserAttributes(ByteView fork, bool* damaged) {
  XfsAttributes out;
  if (damaged) *damaged = false;
  if (fork.size() < kHeader) {
    if (damaged) *damaged = true;
    return out;
  }
  // Neither size is enough alone: with a totsize of 60 in a fork of 48 bytes the walk must end at
  // 48, and with a totsize of 20 the bytes after 20 are not entries.
  const std::size_t end = std::min<std::size_t>(fork.U16Be(0), fork.size());
  const unsigned count = fork.U8(2);
  std::size_t at = kHeader;
  unsigned walked = 0;
  for (; walked < count && at + kEntryHeader <= end; ++walked) {
    const std::size_t nameLength = fork.U8(at), valueLength = fork.U8(at + 1);
    const uint8_t flags = fork.U8(at + 2);
    // An entry at 4 with a name of 3 bytes and a value of 5 ends at 4 + 3 + 3 + 5 = 15, where the
    // next begins.
    const std::size_t next = at + kEntryHeader + nameLength + valueLength;
    // Leaves before walked is raised, so an entry cut off by the end counts as missing.
    if (next > end) break;
    // Entries of other namespaces, incomplete ones and nameless ones are passed over but still
    // counted as walked, so they do not make the fork look damaged.
    if ((flags & (kOtherNamespaces | kIncomplete)) == 0 && nameLength != 0) {
      out.emplace_back(fork.Text(at + kEntryHeader, nameLength),
                       fork.Text(at + kEntryHeader + nameLength, valueLength));
    }
    at = next;
  }
  if (damaged) *damaged = walked < count;
  return out;
}

std::optional<NodeAttributes> UserAttributesInInode(const XfsInode& inode) {
  if (inode.forkOffset == 0 || inode.attrFork.size() == 0) return NodeAttributes{};
  NodeAttributes out;
  if (inode.attrFormat == xfs_format::kLocal) {
    bool damaged = false;
    out.values = DecodeShortformUserAttributes(inode.attrFork, &damaged);
    if (damaged) out.unreadable = "the short-form attribute fork holds fewer entries than its header counts";
    return out;
  }
  // Extents format with no extents is an empty fork: answered here, it saves the caller a walk
  // through blocks.
  if (inode.attrFormat == xfs_format::kExtents && inode.attrExtents == 0) return NodeAttributes{};
  if (inode.attrFormat != xfs_format::kExtents && inode.attrFormat != xfs_format::kBtree) {
    out.unreadable = "an attribute fork of unknown format " + std::to_string(inode.attrFormat);
    return out;
  }
  // Tells the caller to read the fork's blocks; an empty NodeAttributes would mean that there are
  // no attributes.
  return std::nullopt;
}

NodeAttributes ReadUserAttributes(const CXfsVolume& volume, const VolumeView& view, ByteView inode,
                                  uint64_t inodeNumber) {
  const auto decoded = DecodeInode(inode, volume.superblock);
  if (!decoded) return {};
  // Tests whether the inode gave an answer, not whether it holds attributes: an empty answer is
  // final too.
  if (auto inInode = UserAttributesInInode(*decoded)) return std::move(*inInode);
  return ReadAttributeFork(volume, view, *decoded, inodeNumber);
}

NodeAttributes XfsEngine::UserAttributes(const FsNode& node) const {
  std::vector<std::byte> bytes;
  if (!volume_.ReadInodeBytes(view_, node.number, bytes)) return {};
  return ReadUserAttributes(volume_, view_, ByteView(bytes), node.number);
}

}  // namespace vellumar
