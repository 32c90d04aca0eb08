// The open sequence: superblock (or a copy), root inode, the whole tree.
#include "xfs/xfs_volume.h"

namespace vellumar {

bool CXfsVolume::OpenVolume(const VolumeView& view, Progress& progress) {
  const MessageScope scope(*this);
  rootNode = XfsNode{};
  inodeMap.clear();
  std::vector<std::byte> sector(512);
  view.Read(0, sector);
  auto primary = LoadSuperblock(ByteView(sector));
  if (primary && GeometryUsable(*primary)) {
    superblock = *primary;
    primarySuperblock = true;
    progress.BeginRange(superblock.icount - std::min(superblock.ifree, superblock.icount), 1);
  } else {
    primarySuperblock = false;
    messages().Show(MessageKind::kWarning, "error", "超级块信息获取开错误,搜索超级块。");
    if (!SearchSuperblock(view, progress)) {
      superblockUsable = 0;
      messages().Show(MessageKind::kError, "error", "没有找到超级块。");
      return false;
    }
    progress.BeginRange(superblock.icount - std::min(superblock.ifree, superblock.icount), 0);
  }
  superblockUsable = 1;
  rootNode.name = ".";
  rootNode.SetNodeType(node_type::kFolder);
  rootNode.inodeNumber = superblock.rootInode;
  inodeMap.emplace(rootNode.inodeNumber, &rootNode);
  std::vector<std::byte> inode;
  if (ReadInodeBytes(view, rootNode.inodeNumber, inode)) {
    ReadInode(view, ByteView(inode), rootNode.inodeNumber, rootNode, progress);
    rootNode.SetNodeType(node_type::kFolder);
  }
  return true;
}

}  // namespace vellumar
