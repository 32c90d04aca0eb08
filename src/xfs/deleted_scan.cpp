#include "xfs/deleted_scan.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "xfs/block_sweep.h"
#include "xfs/block_usage.h"
#include "xfs/crc32c.h"
#include "xfs/directory.h"
#include "xfs/extent_map.h"
#include "xfs/free_space.h"
#include "xfs/freed_dir_entries.h"
#include "xfs/inode.h"
#include "xfs/inode_chunks.h"
#include "xfs/inode_sweep.h"
#include "xfs/leftover_extents.h"
#include "xfs/lost_file_type.h"
#include "xfs/metadata_crc.h"

namespace vellumar {

namespace {

constexpr std::size_t kTypeSample = 8192;

// A name a directory block still gives to an inode.
struct FoundName {
  std::string name;
  uint64_t folder = 0;  // the directory the block belongs to, 0 when unknown
  bool sound = true;    // the block passed its checksum (v4: always)
};

// A deleted inode worth a node.
struct Found {
  uint64_t number = 0;
  bool folder = false;
  XfsInode inode;
  std::vector<std::byte> bytes;  // the inode, which inode.dataFork points into
};

class DeletedScan {
 public:
  DeletedScan(CXfsVolume& volume, const VolumeView& view, Progress& progress)
      : volume_(volume),
        sb_(volume.superblock),
        view_(view),
        progress_(progress),
        groups_(GroupsWithin(sb_, view.Size())),
        usage_(sb_) {}

  void Run() {
    ReadGroups();
    AddLiveExtents(volume_.rootNode);
    usage_.Finish();
    Sweep();
    if (progress_.StopRequested()) return;
    for (const uint64_t number : candidates_) {
      if (progress_.StopRequested()) return;
      Examine(number);
    }
    for (auto& [number, found] : found_) {
      if (progress_.StopRequested()) return;
      if (volume_.FindNode(number) == nullptr) Attach(found, 0);
    }
  }

 private:
  // Free space and inode chunks of every group; a damaged tree is reported once.
  void ReadGroups() {
    chunks_.resize(groups_);
    chunksKnown_.assign(groups_, false);
    for (uint32_t group = 0; group < groups_ && !progress_.StopRequested(); ++group) {
      std::vector<std::pair<uint32_t, uint32_t>> free;
      if (FreeExtentsOfGroup(volume_, view_, group, free, progress_)) {
        usage_.SetFree(group, free);
      } else {
        volume_.messages().Show(MessageKind::kWarning, "error", "空闲空间树损坏，只按正在使用的文件判断块是否重用！");
      }
      if (InodeChunksFromBtree(volume_, view_, group, chunks_[group], progress_)) {
        chunksKnown_[group] = true;
        for (const XfsInodeChunk& c : chunks_[group]) {
          const uint64_t first = c.startino >> sb_.inopblog;
          const uint64_t last = (uint64_t{c.startino} + xfs_inobt::kChunkInodes - 1) >> sb_.inopblog;
          usage_.AddUsed(uint64_t{group} * sb_.agblocks + first, last - first + 1);
        }
        std::sort(chunks_[group].begin(), chunks_[group].end(),
                  [](const XfsInodeChunk& a, const XfsInodeChunk& b) { return a.startino < b.startino; });
      } else {
        volume_.messages().Show(MessageKind::kWarning, "error", "inode 树损坏，按 inode 块查找！");
      }
    }
  }

  // The blocks every node of the live tree holds.
  void AddLiveExtents(const FsNode& root) {
    std::vector<const FsNode*> pending{&root};
    std::set<uint64_t> seen;
    std::vector<std::byte> bytes;
    std::vector<XfsExtent> extents;
    while (!pending.empty() && !progress_.StopRequested()) {
      const FsNode* node = pending.back();
      pending.pop_back();
      for (const FsNode& child : node->children) pending.push_back(&child);
      if (node->IsDeleted() || !seen.insert(node->number).second) continue;
      if (!volume_.ReadInodeBytes(view_, node->number, bytes)) continue;
      const auto inode = DecodeInode(ByteView(bytes), sb_);
      if (!inode || !ReadExtentMap(volume_, view_, *inode, node->number, extents)) continue;
      for (const XfsExtent& e : extents) {
        uint64_t offset = 0, length = 0;
        if (ExtentByteRange(volume_, e, offset, length)) usage_.AddUsed(usage_.Linear(e.startBlock), e.blockCount);
      }
    }
  }

  // Every block once, in large reads: directory blocks give names, inode slots candidates.
  void Sweep() {
    const bool v5 = sb_.HasCrc();
    SweepBlocks(
        sb_, view_, volume_.sweepSettings, progress_,
        [v5](ByteView bytes) {
          return DirBlockKind(bytes, v5) != XfsDirBlockKind::kNone || bytes.Matches(0, xfs_magic::kInode);
        },
        [&](uint64_t linear, ByteView bytes) {
          if (DirBlockKind(bytes, v5) != XfsDirBlockKind::kNone) {
            DirBlock(bytes, linear);
          } else {
            InodeBlock(bytes.Sub(0, sb_.blockSize), linear);
          }
          return !progress_.StopRequested();
        });
  }

  void DirBlock(ByteView block, uint64_t linear) {
    XfsDirBlock parsed;
    if (!ParseDirBlock(block, sb_, parsed)) return;
    if (parsed.v5 && parsed.uuid != sb_.MetadataUuid()) return;
    const uint64_t folder = parsed.v5 ? parsed.owner : (parsed.hasDotEntries ? parsed.dotInode : 0);
    if (folder != 0) directoryOwners_.insert(folder);
    if (parsed.hasDotEntries && parsed.dotInode == folder && folder != 0) dotDot_.emplace(folder, parsed.dotDotInode);
    const bool sound = DirBlockCrcSound(block, sb_);
    for (const XfsFreedDirEntry& e : FreedDirEntries(block, sb_)) names_.push_back({e, folder, sound});
    // A block in free space is a deleted folder's (or an older copy): its live entries name
    // deleted inodes too.
    if (usage_.Free(linear, std::max<uint64_t>(1, sb_.DirBlockSize() / sb_.blockSize))) {
      for (const XfsDirEntry& e : parsed.entries) {
        names_.push_back({{e.name.str(), e.inode, true, e.fileType}, folder, sound});
      }
    }
  }

  void InodeBlock(ByteView block, uint64_t linear) {
    const uint64_t group = linear / sb_.agblocks;
    const uint64_t agbno = linear % sb_.agblocks;
    if (agbno == 0 || group >= groups_) return;
    for (uint64_t slot = 0; slot < sb_.inodesPerBlock; ++slot) {
      const ByteView inode = block.Sub(slot * sb_.inodeSize, sb_.inodeSize);
      if (!inode.Matches(0, xfs_magic::kInode)) continue;
      const uint64_t agino = (agbno << sb_.inopblog) + slot;
      const uint64_t number = InodeNumber(sb_, static_cast<uint32_t>(group), agino);
      if (volume_.FindNode(number) != nullptr || !Sound(inode, number)) continue;
      const bool freed = inode.U16Be(xfs_dinode::kMode) == 0;
      if (chunksKnown_[group]) {
        const XfsInodeChunk* c = ChunkOf(static_cast<uint32_t>(group), agino);
        if (c != nullptr) {
          const unsigned i = static_cast<unsigned>(agino - c->startino);
          if (!c->Present(i) || (c->Allocated(i) && !freed)) continue;
        } else if (!usage_.Free(linear, 1)) {
          continue;  // an inode image inside blocks in use (a file's data), not an inode
        }
      } else if (!freed && !usage_.Free(linear, 1)) {
        continue;
      }
      candidates_.push_back(number);
    }
  }

  // The checks an inode must pass to be taken for the inode of this number.
  bool Sound(ByteView b, uint64_t number) const {
    if (b.size() < sb_.inodeSize || b.U8(xfs_dinode::kFormat) > xfs_format::kBtree) return false;
    const uint8_t version = b.U8(xfs_dinode::kVersion);
    if (!sb_.HasCrc()) return version == 1 || version == 2;
    return version == 3 && b.U64Be(xfs_dinode::kOwnNumber) == number && UuidMatches(b, xfs_dinode::kUuid, sb_) &&
           XfsCrcMatches(b.Sub(0, sb_.inodeSize), xfs_dinode::kCrc);
  }

  const XfsInodeChunk* ChunkOf(uint32_t group, uint64_t agino) const {
    const auto& chunks = chunks_[group];
    auto it = std::upper_bound(chunks.begin(), chunks.end(), agino,
                               [](uint64_t a, const XfsInodeChunk& c) { return a < c.startino; });
    if (it == chunks.begin()) return nullptr;
    --it;
    return agino < uint64_t{it->startino} + xfs_inobt::kChunkInodes ? &*it : nullptr;
  }

  // A candidate: a folder when it owns directory blocks or its image says so, a file when its
  // map still holds extents.
  void Examine(uint64_t number) {
    Found f;
    f.number = number;
    if (!volume_.ReadInodeBytes(view_, number, f.bytes)) return;
    const auto inode = DecodeInode(ByteView(f.bytes), sb_);
    if (!inode) return;
    f.inode = *inode;
    const uint16_t type = inode->Type();
    if (type == xfs_mode::kDirectory || (type == 0 && directoryOwners_.contains(number))) {
      f.folder = true;
      found_.emplace(number, std::move(f));
      return;
    }
    if (type != 0 && type != xfs_mode::kRegular) return;
    const XfsLeftoverMap map = LeftoverExtents(volume_, view_, *inode, number);
    if (map.beyondVolume) volume_.messages().Show(MessageKind::kWarning, "error", "已删除文件的区段超出卷，已忽略！");
    if (map.extents.empty()) return;
    XfsDeletedData data;
    bool reused = false;
    for (const XfsExtent& e : map.extents) {
      const uint64_t linear = usage_.Linear(e.startBlock);
      uint64_t at = 0;  // blocks of e handled
      for (const BlockRange& used : usage_.InUse(linear, e.blockCount)) {
        Readable(e, at, used.first - linear, data);
        data.lost.emplace_back(e.logicalBlock + (used.first - linear), e.logicalBlock + (used.first - linear) + used.second);
        at = used.first - linear + used.second;
        reused = true;
      }
      Readable(e, at, e.blockCount, data);
    }
    if (reused) volume_.messages().Show(MessageKind::kWarning, "error", "已删除文件的部分数据块已被重新使用，不能完整恢复！");
    f.inode.size = type != 0 ? inode->size : EstimatedSize(map.extents, data);
    sizeEstimated_[number] = type == 0;
    volume_.deletedData.push_back(std::move(data));
    handles_[number] = volume_.deletedData.size();
    found_.emplace(number, std::move(f));
  }

  // Blocks [from, to) of e as a readable extent.
  static void Readable(const XfsExtent& e, uint64_t from, uint64_t to, XfsDeletedData& data) {
    if (to <= from) return;
    XfsExtent part = e;
    part.logicalBlock += from;
    part.startBlock += from;
    part.blockCount = to - from;
    data.extents.push_back(part);
  }

  // The end of the last written extent, less the zeros that end its last block when that
  // block is still the file's.
  uint64_t EstimatedSize(const std::vector<XfsExtent>& extents, const XfsDeletedData& data) {
    uint64_t endBlock = 0;
    for (const XfsExtent& e : extents) {
      if (!e.unwritten) endBlock = std::max(endBlock, e.logicalBlock + e.blockCount);
    }
    if (endBlock == 0) return 0;
    const uint64_t size = endBlock * sb_.blockSize;
    const auto readable = std::find_if(data.extents.begin(), data.extents.end(), [&](const XfsExtent& e) {
      return !e.unwritten && e.logicalBlock < endBlock && e.logicalBlock + e.blockCount >= endBlock;
    });
    if (readable == data.extents.end()) return size;
    std::vector<std::byte> last(sb_.blockSize);
    uint64_t offset = 0;
    if (!volume_.BlockToOffset(readable->startBlock + (endBlock - 1 - readable->logicalBlock), offset) ||
        !view_.Read(offset, last).ok) {
      return size;
    }
    std::size_t kept = last.size();
    while (kept > 0 && last[kept - 1] == std::byte{0}) --kept;
    return size - (last.size() - kept);
  }

  // The name and folder the entries give to number: an entry of a known folder first.
  std::optional<FoundName> NameOf(uint64_t number) {
    if (!namesIndexed_) IndexNames();
    const auto it = bestName_.find(number);
    if (it == bestName_.end()) return std::nullopt;
    return it->second;
  }

  // Matches the entries with the deleted inodes found: by the whole number, or by the low
  // half where that names exactly one of them.
  void IndexNames() {
    namesIndexed_ = true;
    std::map<uint64_t, uint64_t> byLowHalf;  // low 32 bits → number, 0 when several
    for (const auto& [number, f] : found_) {
      auto [it, added] = byLowHalf.emplace(number & 0xFFFFFFFFu, number);
      if (!added) it->second = 0;
    }
    for (const auto& [entry, folder, sound] : names_) {
      uint64_t number = entry.inode;
      if (!entry.wholeNumber) {
        const auto it = byLowHalf.find(number);
        number = it == byLowHalf.end() ? 0 : it->second;
      }
      if (number == 0 || number == folder || !found_.contains(number)) continue;
      // A name from a sound block before one from a damaged block, then one whose folder is known.
      const auto it = bestName_.find(number);
      const bool better = it == bestName_.end() || (sound && !it->second.sound) ||
                          (sound == it->second.sound && it->second.folder == 0 && folder != 0);
      if (better) bestName_[number] = FoundName{entry.name, folder, sound};
    }
  }

  // The node of a folder number: in the live tree, or a deleted folder attached now.
  FsNode* FolderNode(uint64_t number, unsigned depth) {
    if (number == 0) return nullptr;
    if (FsNode* node = volume_.FindNode(number)) return node->IsFolder() ? node : nullptr;
    const auto it = found_.find(number);
    if (it == found_.end() || !it->second.folder || depth > kMaxFolderDepth) return nullptr;
    return &Attach(it->second, depth + 1);
  }

  FsNode& Attach(Found& f, unsigned depth) {
    if (FsNode* done = volume_.FindNode(f.number)) return *done;
    const std::optional<FoundName> name = NameOf(f.number);
    uint64_t folder = name ? name->folder : 0;
    if (folder == 0 && f.folder) {
      const auto up = dotDot_.find(f.number);
      if (up != dotDot_.end()) folder = up->second;
    }
    // Placed in the map before its folder is looked for: a folder chain that loops ends here.
    FsNode placeholder;
    placeholder.number = f.number;
    volume_.inodeMap.Assign(&placeholder);
    FsNode* parent = FolderNode(folder, depth);
    volume_.inodeMap.Erase(f.number);
    if (parent == nullptr) parent = &DeletedFilesFolder();
    FsNode& node = parent->children.emplace_back();
    node.parent = parent;
    node.number = f.number;
    node.SetNodeType(f.folder ? node_type::kDeletedFolder : node_type::kDeletedFile);
    node.mode = f.inode.mode;
    node.accessTime = XfsTimeSeconds(f.inode.accessTime, f.inode.bigTime);
    node.modifyTime = XfsTimeSeconds(f.inode.modifyTime, f.inode.bigTime);
    node.changeTime = XfsTimeSeconds(f.inode.changeTime, f.inode.bigTime);
    node.linkCount = 1;
    if (!f.folder) {
      node.size = f.inode.size;
      node.handle = handles_.at(f.number);
      node.sizeEstimated = sizeEstimated_.at(f.number);
    }
    if (name) {
      node.name = name->name;
      if (!name->sound) {
        volume_.untrustedNames.insert(f.number);
        volume_.messages().Show(MessageKind::kError, "error", xfs_crc_message::kDirBlock);
      }
    } else if (f.folder) {
      node.name = kLostFolderPrefix + std::to_string(f.number);
    } else {
      node.name = kLostFilePrefix + std::to_string(f.number) + Extension(node);
    }
    volume_.inodeMap.Assign(&node);
    return node;
  }

  std::string Extension(const FsNode& node) {
    const XfsDeletedData& data = volume_.deletedData.at(node.handle - 1);
    std::vector<std::byte> sample(std::min<uint64_t>(node.size, kTypeSample));
    ReadLogicalBlocks(volume_, view_, data.extents, 0, sample);
    return GuessExtension(ByteView(sample));
  }

  FsNode& DeletedFilesFolder() {
    if (deletedFiles_ == nullptr) deletedFiles_ = &AddFixedFolder(volume_.rootNode, kDeletedFilesFolderName);
    return *deletedFiles_;
  }

  // Deleted folders above deleted folders: deeper chains than this are cut.
  static constexpr unsigned kMaxFolderDepth = 256;

  struct NamedEntry {
    XfsFreedDirEntry entry;
    uint64_t folder = 0;
    bool sound = true;  // from a block that passed its checksum
  };

  CXfsVolume& volume_;
  const XfsSuperblock& sb_;
  const VolumeView& view_;
  Progress& progress_;
  uint32_t groups_;  // those inside the volume
  XfsBlockUsage usage_;
  std::vector<std::vector<XfsInodeChunk>> chunks_;  // by group, sorted
  std::vector<bool> chunksKnown_;
  std::vector<uint64_t> candidates_;
  std::set<uint64_t> directoryOwners_;
  std::map<uint64_t, uint64_t> dotDot_;  // folder → its ".." from its first block
  std::vector<NamedEntry> names_;
  bool namesIndexed_ = false;
  std::map<uint64_t, FoundName> bestName_;
  std::map<uint64_t, Found> found_;
  std::map<uint64_t, uint64_t> handles_;
  std::map<uint64_t, bool> sizeEstimated_;
  FsNode* deletedFiles_ = nullptr;
};

}  // namespace

void ScanDeletedInodes(CXfsVolume& volume, const VolumeView& view, Progress& progress) {
  volume.deletedData.clear();
  DeletedScan scan(volume, view, progress);
  scan.Run();
}

}  // namespace vellumar
