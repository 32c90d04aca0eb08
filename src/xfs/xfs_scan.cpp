// The lost-file scan: every block of the file system is examined for a directory block, in
// large reads; what the blocks name is attached under its folder or under the root. The inode
// sweep then attaches what no directory reaches.
#include <algorithm>

#include "xfs/block_sweep.h"
#include "xfs/directory.h"
#include "xfs/inode_sweep.h"
#include "xfs/metadata_crc.h"
#include "xfs/stop_only_progress.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

bool CXfsVolume::ScanVolume(const VolumeView& view, Progress& progress, bool treeIsRootWalk) {
  if (!superblockUsable || !GeometryUsable(superblock)) return false;
  const MessageScope scope(*this);
  if (!treeIsRootWalk) WalkFromRoot(view, progress);
  const bool v5 = superblock.HasCrc();
  SweepBlocks(
      superblock, view, sweepSettings, progress,
      [v5](ByteView block) { return DirBlockKind(block, v5) != XfsDirBlockKind::kNone; },
      [&](uint64_t, ByteView block) {
        ScanDirBlock(view, block, rootNode, progress);
        return !progress.StopRequested();
      });
  // Inodes in use that neither the root nor a directory block reached.
  if (!progress.StopRequested()) SweepLostInodes(*this, view, progress);
  return true;
}

void CXfsVolume::WalkFromRoot(const VolumeView& view, Progress& progress) {
  for (auto it = rootNode.children.begin(); it != rootNode.children.end();) it = rootNode.children.erase(it);
  inodeMap.Clear();
  untrustedNames.clear();
  rootNode.name = ".";
  rootNode.flags = 0;
  rootNode.SetNodeType(node_type::kFolder);
  rootNode.number = superblock.rootInode;
  rootNode.parent = nullptr;
  ReserveInodeMap(view);
  inodeMap.Insert(&rootNode);
  // What the root still reaches comes first (a short-form root has no block the sweep could
  // find); the sweep then adds the blocks that are not represented yet.
  std::vector<std::byte> rootInode;
  if (ReadRootInode(view, rootInode).empty()) {
    StopOnlyProgress walkProgress(progress);
    ReadInode(view, ByteView(rootInode), rootNode.number, rootNode, walkProgress);
    rootNode.SetNodeType(node_type::kFolder);
  }
}

bool CXfsVolume::ScanDirBlock(const VolumeView& view, ByteView block, FsNode& defaultParent, Progress& progress) {
  XfsDirBlock parsed;
  if (!ParseDirBlock(block, superblock, parsed)) return false;
  if (progress.StopRequested()) return true;
  // v5 blocks name their file system: blocks of an earlier one on the same disk are skipped.
  if (parsed.v5 && parsed.uuid != superblock.MetadataUuid()) return false;
  const bool sound = DirBlockCrcSound(block, superblock);
  if (!parsed.entries.empty()) {
    uint64_t offset = 0;
    if (!InodeToOffset(parsed.entries.front().inode, offset)) {
      messages().Show(MessageKind::kError, "error", "XD2B中，inode id 错误！");
      return false;
    }
    // The first entry is in the tree: the block is already represented.
    if (inodeMap.Contains(parsed.entries.front().inode)) return true;
  }
  if (!sound) messages().Show(MessageKind::kError, "error", xfs_crc_message::kDirBlock);
  // The folder the entries belong to: on v5 the block's owner, first data block or not; on
  // v4 the "." entry, which only a directory's first block holds.
  FsNode* parent = &defaultParent;
  const bool knowsOwner = parsed.v5 || parsed.hasDotEntries;
  if (knowsOwner) {
    if (FsNode* owner = FindNode(parsed.v5 ? parsed.owner : parsed.dotInode)) parent = owner;
  }
  StopOnlyProgress walkProgress(progress);
  std::vector<std::byte> inode;
  for (const XfsDirEntry& entry : parsed.entries) {
    if (progress.StopRequested()) break;
    if (!ReadInodeBytes(view, entry.inode, inode)) continue;
    // An entry naming the folder it is attached to, or one of that folder's ancestors, would
    // close a cycle: it is skipped.
    if (IsAncestorOrSelf(FindNode(entry.inode), parent)) continue;
    FsNode& child = parent->children.emplace_back();
    child.name = entry.name;
    child.number = entry.inode;
    child.parent = parent;
    inodeMap.Insert(&child);
    if (!sound) untrustedNames.insert(entry.inode);
    ReadInode(view, ByteView(inode), entry.inode, child, walkProgress);
  }
  return true;
}

}  // namespace vellumar
