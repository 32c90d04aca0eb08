// The open sequence: superblock (or a copy), root inode, the whole tree.
#include <algorithm>

#include "xfs/inode.h"
#include "xfs/metadata_crc.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

namespace {

// The primary superblock's checksum, over its whole sector.
bool PrimaryCrcSound(const VolumeView& view, const XfsSuperblock& sb) {
  // Volumes without checksums pass, having nothing to compare.
  if (!sb.HasCrc()) return true;
  std::vector<std::byte> sector(std::max<std::size_t>(sb.sectorSize, 512));
  view.Read(0, sector);
  return SuperblockCrcSound(ByteView(sector), sb);
}

}  // namespace

// Rebuilds the tree from nothing. False means no superblock or no usable root inode, or what
// ReadInode returned for the tree.
bool CXfsVolume::OpenVolume(const VolumeView& view, Progress& progress) {
  const MessageScope scope(*this);
  // The map holds pointers to tree nodes, so tree and map are emptied together.
  rootNode = FsNode{};
  inodeMap.Clear();
  untrustedNames.clear();
  std::vector<std::byte> sector(512);
  view.Read(0, sector);
  auto primary = LoadSuperblock(ByteView(sector));
  // From here an unusable geometry counts as no primary at all.
  if (primary && !GeometryUsable(*primary)) primary.reset();
  bool copyFound = false;
  if (primary && !PrimaryCrcSound(view, *primary)) {
    // A copy is trusted over a primary whose checksum fails; the primary serves where none
    // is found.
    messages().Show(MessageKind::kWarning, "error", xfs_crc_message::kSuperblock);
    copyFound = SearchSuperblock(view, progress);
  } else if (!primary) {
    messages().Show(MessageKind::kWarning, "error", "超级块信息获取开错误,搜索超级块。");
    copyFound = SearchSuperblock(view, progress);
    if (!copyFound) {
      superblockUsable = 0;
      primarySuperblock = false;
      messages().Show(MessageKind::kError, "error", "没有找到超级块。");
      return false;
    }
  }
  primarySuperblock = !copyFound;
  // The primary is certainly present here: with neither primary nor copy the method has already
  // returned. A found copy is not overwritten.
  if (primarySuperblock) superblock = *primary;
  progress.BeginRange(superblock.icount - std::min(superblock.ifree, superblock.icount), primarySuperblock ? 1 : 0);
  superblockUsable = 1;
  ReserveInodeMap(view);
  rootNode.name = ".";
  rootNode.SetNodeType(node_type::kFolder);
  rootNode.number = superblock.rootInode;
  // Entered before the root inode is read, so FindNode resolves the root even if that read fails
  // and a scan follows.
  inodeMap.Insert(&rootNode);
  std::vector<std::byte> inode;
  if (const MessageText problem = ReadRootInode(view, inode); !problem.empty()) {
    messages().Show(MessageKind::kError, "error", problem);
    // superblockUsable stays 1, so ScanVolume can still sweep the blocks for entries when the root
    // is damaged.
    return false;
  }
  const bool read = ReadInode(view, ByteView(inode), rootNode.number, rootNode, progress);
  // Set again so that the root ends as a folder whatever type ReadInode left.
  rootNode.SetNodeType(node_type::kFolder);
  return read;
}

// An empty text means success, with the inode's bytes in out. OpenVolume shows the text;
// WalkFromRoot only tests whether it is empty.
MessageText CXfsVolume::ReadRootInode(const VolumeView& view, std::vector<std::byte>& out) const {
  const uint64_t number = superblock.rootInode;
  if (!ReadInodeBytes(view, superblock.rootInode, out)) return MessageText::Format("根目录 inode %1 不在卷内！", number);
  const auto inode = DecodeInode(ByteView(out), superblock);
  if (!inode) return MessageText::Format("根目录 inode %1 无法读取！", number);
  if (inode->Type() != xfs_mode::kDirectory) return MessageText::Format("根目录 inode %1 不是文件夹！", number);
  return {};
}

}  // namespace vellumar
