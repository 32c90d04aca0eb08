// The lost-file scan: every block of the file system is examined for a directory block, in
// large reads; what the blocks name is attached under its folder or under the root.
#include <algorithm>

#include "xfs/aligned_buffer.h"
#include "xfs/directory.h"
#include "xfs/xfs_volume.h"

namespace vellumar {

namespace {

constexpr uint64_t kSweepBytes = 4u << 20;

// Forwards the stop request only: the scan reports block positions, the walks of the folders
// it finds add no steps of their own.
class StopOnly : public Progress {
 public:
  explicit StopOnly(Progress& inner) : inner_(inner) {}
  void BeginRange(uint64_t, uint64_t) override {}
  void Step() override {}
  void SetPosition(uint64_t) override {}
  void SetStatus(std::string_view) override {}
  bool StopRequested() const override { return inner_.StopRequested(); }

 private:
  Progress& inner_;
};

}  // namespace

bool CXfsVolume::ScanVolume(const VolumeView& view, Progress& progress) {
  if (!superblockUsable || !GeometryUsable(superblock)) return false;
  const MessageScope scope(*this);
  for (auto it = rootNode.children.begin(); it != rootNode.children.end();) it = rootNode.children.erase(it);
  inodeMap.clear();
  rootNode.name = ".";
  rootNode.flags = 0;
  rootNode.SetNodeType(node_type::kFolder);
  rootNode.inodeNumber = superblock.rootInode;
  rootNode.parent = nullptr;
  inodeMap.emplace(rootNode.inodeNumber, &rootNode);
  // What the root still reaches comes first (a short-form root has no block the sweep could
  // find); the sweep then adds the blocks that are not represented yet.
  std::vector<std::byte> rootInode;
  if (ReadInodeBytes(view, rootNode.inodeNumber, rootInode)) {
    StopOnly walkProgress(progress);
    ReadInode(view, ByteView(rootInode), rootNode.inodeNumber, rootNode, walkProgress);
    rootNode.SetNodeType(node_type::kFolder);
  }

  const uint64_t blockSize = superblock.blockSize;
  const uint64_t dirBlockSize = superblock.DirBlockSize();
  const uint64_t blocks = std::min<uint64_t>(superblock.dataBlocks, view.Size() / blockSize);
  progress.BeginRange(blocks, 0);
  // Each chunk is read with the tail a directory block starting in its last block needs.
  const uint64_t chunkBlocks = std::max<uint64_t>(1, std::min(kSweepBytes / blockSize, blocks));
  AlignedBuffer buffer(chunkBlocks * blockSize + dirBlockSize - blockSize);
  const std::span<std::byte> chunk = buffer.Span();
  const bool v5 = superblock.HasCrc();
  for (uint64_t first = 0; first < blocks && !progress.StopRequested(); first += chunkBlocks) {
    const uint64_t count = std::min(chunkBlocks, blocks - first);
    const uint64_t wanted = std::min<uint64_t>(chunk.size(), view.Size() - first * blockSize);
    view.Read(first * blockSize, chunk.first(wanted));  // unread bytes are zeroed
    std::fill(chunk.begin() + wanted, chunk.end(), std::byte{0});
    for (uint64_t i = 0; i < count; ++i) {
      const ByteView block(chunk.data() + i * blockSize, dirBlockSize);
      if (DirBlockKind(block, v5) == XfsDirBlockKind::kNone) continue;
      ScanDirBlock(view, block, rootNode, progress);
      if (progress.StopRequested()) break;
    }
    progress.SetPosition(first + count - 1);
  }
  return true;
}

bool CXfsVolume::ScanDirBlock(const VolumeView& view, ByteView block, XfsNode& defaultParent, Progress& progress) {
  XfsDirBlock parsed;
  if (!ParseDirBlock(block, superblock, parsed)) return false;
  if (progress.StopRequested()) return true;
  // v5 blocks name their file system: blocks of an earlier one on the same disk are skipped.
  if (parsed.v5 && parsed.uuid != superblock.MetadataUuid()) return false;
  if (!parsed.entries.empty()) {
    uint64_t offset = 0;
    if (!InodeToOffset(parsed.entries.front().inode, offset)) {
      messages().Show(MessageKind::kError, "error", "XD2B中，inode id 错误！");
      return false;
    }
    // The first entry is in the tree: the block is already represented.
    if (inodeMap.count(parsed.entries.front().inode) != 0) return true;
  }
  // The folder the entries belong to: on v5 the block's owner, first data block or not; on
  // v4 the "." entry, which only a directory's first block holds.
  XfsNode* parent = &defaultParent;
  const bool knowsOwner = parsed.v5 || parsed.hasDotEntries;
  if (knowsOwner) {
    if (XfsNode* owner = FindNode(parsed.v5 ? parsed.owner : parsed.dotInode)) parent = owner;
  }
  StopOnly walkProgress(progress);
  std::vector<std::byte> inode;
  for (const XfsDirEntry& entry : parsed.entries) {
    if (progress.StopRequested()) break;
    if (!ReadInodeBytes(view, entry.inode, inode)) continue;
    // An entry naming the folder it is attached to, or one of that folder's ancestors, would
    // close a cycle: it is skipped.
    if (IsAncestorOrSelf(FindNode(entry.inode), parent)) continue;
    XfsNode& child = parent->children.emplace_back();
    child.name = entry.name;
    child.inodeNumber = entry.inode;
    child.parent = parent;
    inodeMap.emplace(entry.inode, &child);
    ReadInode(view, ByteView(inode), entry.inode, child, walkProgress);
  }
  return true;
}

}  // namespace vellumar
