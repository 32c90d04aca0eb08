// The open sequence: superblock (or a copy), root inode, the whole tree.
#include "xfs/inode.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

bool CXfsVolume::OpenVolume(const VolumeView& view, Progress& progress) {
  const MessageScope scope(*this);
  rootNode = FsNode{};
  inodeMap.Clear();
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
  ReserveInodeMap(view);
  rootNode.name = ".";
  rootNode.SetNodeType(node_type::kFolder);
  rootNode.number = superblock.rootInode;
  inodeMap.Insert(&rootNode);
  std::vector<std::byte> inode;
  if (const MessageText problem = ReadRootInode(view, inode); !problem.empty()) {
    messages().Show(MessageKind::kError, "error", problem);
    return false;
  }
  const bool read = ReadInode(view, ByteView(inode), rootNode.number, rootNode, progress);
  rootNode.SetNodeType(node_type::kFolder);
  return read;
}

MessageText CXfsVolume::ReadRootInode(const VolumeView& view, std::vector<std::byte>& out) const {
  const uint64_t number = superblock.rootInode;
  if (!ReadInodeBytes(view, superblock.rootInode, out)) return MessageText::Format("根目录 inode %1 不在卷内！", number);
  const auto inode = DecodeInode(ByteView(out), superblock);
  if (!inode) return MessageText::Format("根目录 inode %1 无法读取！", number);
  if (inode->Type() != xfs_mode::kDirectory) return MessageText::Format("根目录 inode %1 不是文件夹！", number);
  return {};
}

}  // namespace vellumar
