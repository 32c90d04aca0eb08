#include "xfs/xfs_engine.h"

#include "xfs/deleted_scan.h"
#include "xfs/inode.h"
#include "xfs/symlink.h"

namespace vellumar {

bool XfsEngine::Build(ScanKind kind, Progress& progress) {
  // An open that a scan runs first and the scan are one operation: a damage both meet is
  // reported once.
  const CXfsVolume::MessageScope scope(volume_);
  if (kind == ScanKind::kDeleted) {
    // The live tree first: deleted items go under their old folders where those live on.
    openTried_ = true;
    volume_.OpenVolume(view_, progress);
    if (!volume_.superblockUsable || !GeometryUsable(volume_.superblock)) return false;
    ScanDeletedInodes(volume_, view_, progress);
    return true;
  }
  if (kind != ScanKind::kOpen && kind != ScanKind::kLost) return false;
  bool freshOpen = false;
  if (kind == ScanKind::kOpen || !openTried_) {
    openTried_ = true;
    const bool opened = volume_.OpenVolume(view_, progress);
    if (kind == ScanKind::kOpen) return opened;
    freshOpen = opened && !progress.StopRequested();
  }
  // The scan refuses by itself when the open found no superblock; the tree an open has just
  // built is what its walk from the root would give again.
  return volume_.ScanVolume(view_, progress, freshOpen);
}

std::optional<std::string> XfsEngine::ReadLinkTarget(const FsNode& node, std::string* reason) const {
  auto refuse = [&](const char* why) -> std::optional<std::string> {
    if (reason) *reason = why;
    return std::nullopt;
  };
  std::vector<std::byte> bytes;
  if (!volume_.ReadInodeBytes(view_, node.number, bytes)) return refuse("inode number out of range");
  const auto inode = DecodeInode(ByteView(bytes), volume_.superblock);
  if (!inode) return refuse("no inode");
  // A link's target is its whole content: one that rests on damaged metadata is not made.
  if (const std::string distrust = volume_.Distrust(ByteView(bytes), node.number); !distrust.empty()) {
    if (reason) *reason = distrust;
    return std::nullopt;
  }
  auto target = ReadSymlinkTarget(volume_, view_, *inode, node.number);
  if (!target) return refuse("unreadable link target");
  return target;
}

}  // namespace vellumar
