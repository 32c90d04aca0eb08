#include "xfs/inode_sweep.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "xfs/block_sweep.h"
#include "xfs/dir_read.h"
#include "xfs/extent_map.h"
#include "xfs/inode.h"
#include "xfs/inode_chunks.h"
#include "xfs/lost_file_type.h"
#include "xfs/ordered_work.h"
#include "xfs/stop_only_progress.h"

namespace vellumar {

namespace {

// Bytes of a file examined for its type.
constexpr std::size_t kTypeSample = 8192;
// sb_pquotino of a v5 superblock (the engine's record does not keep it).
constexpr std::size_t kProjectQuotaInode = 232;
// di_flags2 bit 63: an inode of the metadata directory tree.
constexpr uint64_t kMetadataInodeFlag = uint64_t{1} << 63;

class InodeSweep {
 public:
  InodeSweep(CXfsVolume& volume, const VolumeView& view, Progress& progress)
      : volume_(volume), sb_(volume.superblock), view_(view), progress_(progress), walkProgress_(progress) {}

  void Run() {
    if (progress_.StopRequested()) return;
    std::vector<uint64_t> inUse;
    // The groups are independent: each is listed on a worker, the lists joined in group order.
    OrderedWork<GroupInodes>(
        GroupsWithin(sb_, view_.Size()),
        volume_.sweepSettings.threads == 0 ? SweepThreads() : volume_.sweepSettings.threads,
        [&](uint64_t group, unsigned, Progress& stop) {
          GroupInodes out;
          out.treeDamaged = !InodesFromBtree(volume_, view_, static_cast<uint32_t>(group), out.inUse, stop);
          if (out.treeDamaged) InodesFromChunks(volume_, view_, static_cast<uint32_t>(group), out.inUse, stop);
          return out;
        },
        [&](uint64_t, GroupInodes group) {
          if (group.treeDamaged) {
            volume_.messages().Show(MessageKind::kWarning, "error", "inode 树损坏，按 inode 块查找！");
          }
          inUse.insert(inUse.end(), group.inUse.begin(), group.inUse.end());
          return !progress_.StopRequested();
        });
    std::sort(inUse.begin(), inUse.end());
    inUse.erase(std::unique(inUse.begin(), inUse.end()), inUse.end());
    const std::set<uint64_t> metadata = MetadataInodes();
    std::vector<uint64_t> files;
    for (const uint64_t number : inUse) {
      if (progress_.StopRequested()) return;
      if (volume_.FindNode(number) != nullptr || metadata.contains(number)) continue;
      const auto inode = Inode(number);
      if (!inode || (inode->flags2 & kMetadataInodeFlag) != 0) continue;
      if (inode->Type() == xfs_mode::kDirectory) {
        lostFolders_.emplace(number, ParentOf(*inode, number));
      } else if (inode->Type() == xfs_mode::kRegular || inode->Type() == xfs_mode::kSymlink) {
        files.push_back(number);
      }
    }
    for (const auto& entry : lostFolders_) {
      if (progress_.StopRequested()) return;
      if (volume_.FindNode(entry.first) == nullptr) AttachFolder(entry.first);
    }
    for (const uint64_t number : files) {
      if (progress_.StopRequested()) return;
      if (volume_.FindNode(number) == nullptr) AttachFile(number);
    }
  }

 private:
  // The in-use inodes of one group that the tree lacks.
  struct GroupInodes {
    std::vector<uint64_t> inUse;
    bool treeDamaged = false;
  };

  std::optional<XfsInode> Inode(uint64_t number) {
    if (!volume_.ReadInodeBytes(view_, number, bytes_)) return std::nullopt;
    return DecodeInode(ByteView(bytes_), sb_);
  }

  // Inodes of the volume's own bookkeeping: realtime bitmap and summary, quota files.
  std::set<uint64_t> MetadataInodes() const {
    std::set<uint64_t> out{sb_.rtBitmapInode, sb_.rtSummaryInode, sb_.userQuotaInode, sb_.groupQuotaInode};
    if (sb_.HasCrc()) {
      std::vector<std::byte> primary(512);
      view_.Read(0, primary);
      const ByteView b(primary);
      if (b.Matches(0, xfs_magic::kSuperblock)) out.insert(b.U64Be(kProjectQuotaInode));
    }
    return out;
  }

  // The ".." of a folder: the short-form parent field, else the ".." entry of its first data
  // block; 0 when neither can be read.
  uint64_t ParentOf(const XfsInode& inode, uint64_t number) {
    if (inode.format == xfs_format::kLocal) {
      XfsShortformDir dir;
      return ParseShortformDir(inode.dataFork, sb_.HasFtype(), dir) ? dir.parent : 0;
    }
    std::vector<XfsExtent> extents;
    if (!ReadExtentMap(volume_, view_, inode, number, extents)) return 0;
    uint64_t parent = 0;
    ForEachDirBlock(volume_, view_, extents, [&](uint64_t dirBlock, ByteView block) {
      XfsDirBlock parsed;
      if (dirBlock == 0 && ParseDirBlock(block, sb_, parsed) && parsed.hasDotEntries && parsed.dotInode == number) {
        parent = parsed.dotDotInode;
      }
      return false;
    });
    return parent;
  }

  // Attaches the chain of lost folders above number, topmost first: each then has its parent
  // in the tree, and a folder its parent's directory names comes with that parent's subtree.
  // Every folder of the chain is attached in this one climb, so no chain is climbed twice.
  void AttachFolder(uint64_t number) {
    std::vector<uint64_t> chain{number};
    std::set<uint64_t> seen{number};
    for (;;) {
      const uint64_t parent = lostFolders_.at(chain.back());
      if (volume_.FindNode(parent) != nullptr || !lostFolders_.contains(parent) || !seen.insert(parent).second) break;
      chain.push_back(parent);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (volume_.FindNode(*it) == nullptr) AttachUnderParent(*it);
    }
  }

  // Under its ".." folder when that is in the tree, by the name an entry there still gives it;
  // else under "丢失的文件".
  void AttachUnderParent(uint64_t number) {
    const uint64_t parentNumber = lostFolders_.at(number);
    FsNode* parent = volume_.FindNode(parentNumber);
    if (parent == nullptr || !parent->IsFolder()) {
      Attach(number, LostFilesFolder(), kLostFolderPrefix + std::to_string(number));
      return;
    }
    std::string name = NameInFolder(parentNumber, number);
    if (name.empty()) name = kLostFolderPrefix + std::to_string(number);
    Attach(number, *parent, name);
  }

  void AttachFile(uint64_t number) {
    FsNode& node = Attach(number, LostFilesFolder(), kLostFilePrefix + std::to_string(number));
    if (node.NodeType() != node_type::kFile || node.IsSymlink() || node.size == 0) return;
    const auto inode = Inode(number);
    std::vector<XfsExtent> extents;
    if (!inode || !ReadExtentMap(volume_, view_, *inode, number, extents)) return;
    std::vector<std::byte> sample(std::min<uint64_t>(node.size, kTypeSample));
    ReadLogicalBlocks(volume_, view_, extents, 0, sample);
    node.name = node.name.str() + GuessExtension(ByteView(sample));
  }

  FsNode& Attach(uint64_t number, FsNode& parent, std::string name) {
    FsNode& node = parent.children.emplace_back();
    node.name = std::move(name);
    node.number = number;
    node.parent = &parent;
    volume_.inodeMap.Insert(&node);
    if (volume_.ReadInodeBytes(view_, number, bytes_)) {
      const std::vector<std::byte> inode = bytes_;
      volume_.ReadInode(view_, ByteView(inode), number, node, walkProgress_);
    }
    return node;
  }

  // The name an entry of folder gives to child, or "".
  std::string NameInFolder(uint64_t folder, uint64_t child) {
    auto it = entryNames_.find(folder);
    if (it == entryNames_.end()) {
      std::map<uint64_t, std::string> names;
      std::vector<XfsDirEntry> entries;
      const auto inode = Inode(folder);
      if (inode && inode->Type() == xfs_mode::kDirectory &&
          ReadDirectoryEntries(volume_, view_, *inode, folder, entries, walkProgress_)) {
        for (XfsDirEntry& e : entries) names.emplace(e.inode, std::move(e.name));
      }
      it = entryNames_.emplace(folder, std::move(names)).first;
    }
    const auto name = it->second.find(child);
    return name == it->second.end() ? std::string{} : name->second;
  }

  FsNode& LostFilesFolder() {
    if (lostFiles_ == nullptr) lostFiles_ = &AddFixedFolder(volume_.rootNode, kLostFilesFolderName);
    return *lostFiles_;
  }

  CXfsVolume& volume_;
  const XfsSuperblock& sb_;
  const VolumeView& view_;
  Progress& progress_;
  StopOnlyProgress walkProgress_;
  std::vector<std::byte> bytes_;
  std::map<uint64_t, uint64_t> lostFolders_;                        // folder inode → its ".." inode
  std::map<uint64_t, std::map<uint64_t, std::string>> entryNames_;  // folder → entry names by inode
  FsNode* lostFiles_ = nullptr;
};

}  // namespace

void SweepLostInodes(CXfsVolume& volume, const VolumeView& view, Progress& progress) {
  InodeSweep sweep(volume, view, progress);
  sweep.Run();
}

}  // namespace vellumar
