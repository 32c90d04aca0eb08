/*
 * Gathers the user attributes of one inode from the blocks of its attribute fork. The fork's map
 * is first turned into a sorted list of extents and a list of ranges whose map was lost; the tree
 * is then walked from logical block 0 down to its leaves. Tree blocks and remote values go through
 * the same lookup from logical block to volume bytes. Once the map has been walked, damage costs
 * only the part it touches: the walk goes on, and the result carries the entries found together
 * with the first reason noted.
 */
#include "xfs/attribute_fork.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "xfs/attribute_blocks.h"
#include "xfs/extent_map.h"

namespace vellumar {

namespace {

// Serves one Read only: the extents, visited blocks and result build up in the object, and Read
// moves the result out. It keeps references to the volume and view, which must outlive it.
class AttributeForkReader {
 public:
  AttributeForkReader(const CXfsVolume& volume, const VolumeView& view, uint64_t inodeNumber)
      : volume_(volume), view_(view), blockSize_(volume.superblock.blockSize) {
    check_.v5 = volume.superblock.HasCrc();
    check_.owner = inodeNumber;
    check_.uuid = volume.superblock.MetadataUuid();
  }

  NodeAttributes Read(const XfsInode& inode) {
    const bool mapped = WalkFork(
        volume_, view_, inode, XfsFork::kAttr, check_.owner,
        [&](const XfsExtent& e) {
          // An empty extent starting where a real one does could be the one the search in
          // ReadBlocks lands on, and would hide it.
          if (e.blockCount != 0) extents_.push_back(e);
          return true;
        },
        [&](uint64_t first, uint64_t end) { lost_.emplace_back(first, end); });
    if (!mapped) {
      out_.unreadable = "the attribute fork's block map is damaged";
      return std::move(out_);
    }
    // ReadBlocks searches this list by bisection, so it must be in order before Walk starts.
    std::stable_sort(extents_.begin(), extents_.end(),
                     [](const XfsExtent& a, const XfsExtent& b) { return a.logicalBlock < b.logicalBlock; });
    if (!extents_.empty()) Walk(0, kAnyLevel);
    return std::move(out_);
  }

 private:
  static constexpr int kAnyLevel = -1;

  // Keeps the first reason only; later ones are dropped.
  void Note(const std::string& why) {
    if (out_.unreadable.empty()) out_.unreadable = why;
  }

  // Reads count blocks from logical block first; the reason when any of them could not be.
  std::string ReadBlocks(uint64_t first, uint64_t count, std::vector<std::byte>& out) const {
    out.assign(count * blockSize_, std::byte{0});
    for (uint64_t i = 0; i < count; ++i) {
      const uint64_t block = first + i;
      // Tested before the extents, so that a block whose map was lost is not reported as merely
      // unmapped. The ranges are half-open.
      for (const auto& [from, to] : lost_) {
        if (block >= from && block < to) return "the map of attribute block " + std::to_string(block) + " is unreadable";
      }
      // Finds the first extent starting after block; the one before it is the only candidate. With
      // extents of 4 blocks at 0 and 2 blocks at 10, block 11 lies 1 into the second, while block
      // 5 lies 5 past the start of the first and is in a hole.
      auto it = std::upper_bound(extents_.begin(), extents_.end(), block,
                                 [](uint64_t b, const XfsExtent& e) { return b < e.logicalBlock; });
      uint64_t offset = 0, length = 0;
      const bool inExtent = it != extents_.begin() && block - (it - 1)->logicalBlock < (it - 1)->blockCount &&
                            !(it - 1)->unwritten;
      if (!inExtent || !ExtentByteRange(volume_, *(it - 1), offset, length)) {
        return "attribute block " + std::to_string(block) + " is not mapped";
      }
      const auto into = std::span(out).subspan(i * blockSize_, blockSize_);
      // Blocks are looked up and read one at a time, so a value may run across extents that are
      // apart on the volume.
      const ReadOutcome r = view_.Read(offset + (block - (it - 1)->logicalBlock) * blockSize_, into);
      if (!r.ok || r.missingBytes != 0 || r.bytesRead != blockSize_) {
        return "attribute block " + std::to_string(block) + " is unreadable";
      }
    }
    return {};
  }

  // The entries below block: a leaf, or a node of level expected (any level at the root).
  void Walk(uint32_t block, int expected) {
    // No block is entered twice in the whole walk, which ends the recursion on a looping tree and
    // keeps entries from being listed twice.
    if (!visited_.insert(block).second) {
      Note("attribute block " + std::to_string(block) + " is reached twice");
      return;
    }
    std::vector<std::byte> bytes;
    if (const std::string why = ReadBlocks(block, 1, bytes); !why.empty()) {
      Note(why);
      return;
    }
    const XfsAttributeBlock decoded = DecodeAttributeBlock(ByteView(bytes), check_);
    // Damage alone does not end the visit: whatever kind, children and entries the decoder still
    // gives are used below.
    if (!decoded.damage.empty()) Note("attribute block " + std::to_string(block) + ": " + decoded.damage);
    if (decoded.kind == XfsAttributeBlock::Kind::kNode) {
      if (expected != kAnyLevel && decoded.level != expected) {
        Note("attribute block " + std::to_string(block) + " is a node at the wrong level");
        return;
      }
      // Levels fall by one each step: a root of level 2 expects nodes of level 1, and those expect
      // 0, the leaves.
      for (const uint32_t child : decoded.children) Walk(child, decoded.level - 1);
      return;
    }
    if (decoded.kind != XfsAttributeBlock::Kind::kLeaf) return;
    // Unlike a node at the wrong level, a misplaced leaf is noted but its entries are still taken.
    if (expected > 0) Note("attribute block " + std::to_string(block) + " is a leaf where a node belongs");
    for (const XfsAttributeEntry& e : decoded.entries) {
      if (!e.remote) {
        out_.values.emplace_back(e.name, e.value);
        continue;
      }
      std::string value, why;
      // The block count depends on the format as well as the length, as v5 remote blocks each
      // carry a header.
      why = ReadBlocks(e.valueBlock, RemoteValueBlocks(e.valueLength, blockSize_, check_.v5), bytes);
      if (why.empty() && DecodeRemoteValue(ByteView(bytes), blockSize_, e.valueLength, check_, value, why)) {
        out_.values.emplace_back(e.name, std::move(value));
      } else {
        // Only this entry is left out; the loop goes on with the next one.
        Note("a remote value: " + why);
      }
    }
  }

  const CXfsVolume& volume_;
  const VolumeView& view_;
  const uint32_t blockSize_;
  XfsAttributeBlockCheck check_;
  std::vector<XfsExtent> extents_;
  // Logical block ranges [first, end) of the fork whose mapping could not be read.
  std::vector<std::pair<uint64_t, uint64_t>> lost_;
  std::set<uint32_t> visited_;
  NodeAttributes out_;
};

}  // namespace

NodeAttributes ReadAttributeFork(const CXfsVolume& volume, const VolumeView& view, const XfsInode& inode,
                                 uint64_t inodeNumber) {
  return AttributeForkReader(volume, view, inodeNumber).Read(inode);
}

}  // namespace vellumar
