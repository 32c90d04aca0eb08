// ReadFile: a file's extents delivered at their logical offsets in increasing order, cut to
// its size; holes and unwritten extents are left out; every range that could not be read is
// reported. Where a damaged map has extents overlapping, the first in file order wins.
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/aligned_buffer.h"
#include "core/read_ahead.h"
#include "xfs/attributes.h"
#include "xfs/contiguous_file.h"
#include "xfs/extent_map.h"
#include "xfs/inode.h"
#include "xfs/xfs_engine.h"

namespace vellumar {

namespace {

// Extents stream through one buffer of this size; long ones are read ahead while the sink
// writes.
constexpr uint64_t kCopyChunk = 0x500000;

bool ReadClean(const ReadOutcome& outcome, uint64_t wanted) {
  return outcome.ok && outcome.missingBytes == 0 && outcome.bytesRead == wanted;
}

// One file being delivered.
class FileDelivery {
 public:
  FileDelivery(const CXfsVolume& volume, const VolumeView& view, uint64_t size, ByteSink& sink)
      : volume_(volume), view_(view), size_(size), sink_(sink), blockSize_(volume.superblock.blockSize) {}

  // The extents and the lost block ranges [first, end) of the map, in file order: each
  // delivered or reported from where the ones before it ended.
  void DeliverMap(std::vector<XfsExtent> extents, std::vector<std::pair<uint64_t, uint64_t>> lost) {
    const auto byStart = [](const XfsExtent& a, const XfsExtent& b) { return a.logicalBlock < b.logicalBlock; };
    std::stable_sort(extents.begin(), extents.end(), byStart);
    std::stable_sort(lost.begin(), lost.end());
    auto e = extents.begin();
    auto l = lost.begin();
    while (!result_.stopped && (e != extents.end() || l != lost.end())) {
      if (l == lost.end() || (e != extents.end() && e->logicalBlock <= l->first)) {
        if (!Extent(*e++)) return;
      } else {
        LostBlocks(l->first, l->second);
        ++l;
      }
    }
  }

  NodeReadResult Finish() {
    Flush();
    return result_;
  }

 private:
  // Delivers the part of an extent below the size and past what was covered. False stops.
  bool Extent(XfsExtent e) {
    if (e.logicalBlock + e.blockCount <= covered_) return true;
    if (e.logicalBlock < covered_) {
      const uint64_t skip = covered_ - e.logicalBlock;
      e.logicalBlock += skip;
      e.startBlock += skip;
      e.blockCount -= skip;
    }
    covered_ = e.logicalBlock + e.blockCount;
    if (e.unwritten || e.blockCount == 0 || e.logicalBlock >= FileBlocks()) return true;
    const uint64_t start = e.logicalBlock * blockSize_;
    const uint64_t length = std::min(e.blockCount * blockSize_, size_ - start);
    uint64_t source = 0, extentLength = 0;
    if (!ExtentByteRange(volume_, e, source, extentLength)) {
      Lost(start, length);
      return true;
    }
    if (sink_.FromVolume(start, source, length)) return true;  // the sink has them
    if (length >= ReadAhead::kWorthFrom) {
      ReadAhead ahead(view_, source, length, ReadAhead::kChunkBytes);
      while (const auto chunk = ahead.Next()) {
        if (!DeliverChunk(source + chunk->at, start + chunk->at, chunk->bytes, chunk->outcome)) return false;
      }
      return true;
    }
    for (uint64_t done = 0; done < length; done += kCopyChunk) {
      const uint64_t n = std::min(kCopyChunk, length - done);
      if (buffer_.size() < n) buffer_.Resize(std::max<uint64_t>(n, std::min(length, kCopyChunk)));
      const std::span<std::byte> chunk = buffer_.Span().first(n);
      if (!DeliverChunk(source + done, start + done, chunk, view_.Read(source + done, chunk))) return false;
    }
    return true;
  }

  // A chunk read from source with outcome, delivered at start (again block by block when it
  // did not read cleanly). False stops.
  bool DeliverChunk(uint64_t source, uint64_t start, std::span<std::byte> chunk, const ReadOutcome& outcome) {
    if (ReadClean(outcome, chunk.size())) return Deliver(start, chunk);
    return DeliverBlockByBlock(source, start, chunk);
  }

  // Logical blocks [first, end) whose mapping was lost: unreadable below the size and past
  // what was covered.
  void LostBlocks(uint64_t first, uint64_t end) {
    first = std::max(first, covered_);
    if (end <= first) return;
    covered_ = end;
    if (first >= std::min(end, FileBlocks())) return;
    const uint64_t to = end >= FileBlocks() ? size_ : end * blockSize_;
    Lost(first * blockSize_, to - first * blockSize_);
  }

  // Blocks the size reaches into (without overflow for any size).
  uint64_t FileBlocks() const { return size_ / blockSize_ + (size_ % blockSize_ != 0 ? 1 : 0); }

  // A chunk that did not read cleanly, again one block at a time: the clean blocks are
  // delivered, the others reported.
  bool DeliverBlockByBlock(uint64_t source, uint64_t start, std::span<std::byte> chunk) {
    for (uint64_t at = 0; at < chunk.size(); at += blockSize_) {
      const std::span<std::byte> block = chunk.subspan(at, std::min<uint64_t>(blockSize_, chunk.size() - at));
      if (ReadClean(view_.Read(source + at, block), block.size())) {
        if (!Deliver(start + at, block)) return false;
      } else {
        Lost(start + at, block.size());
      }
    }
    return true;
  }

  bool Deliver(uint64_t offset, std::span<const std::byte> data) {
    Flush();
    if (!sink_.Write(offset, data)) {
      result_.stopped = true;
      return false;
    }
    return true;
  }

  // Adjacent unreadable ranges are reported as one.
  void Lost(uint64_t offset, uint64_t length) {
    if (length == 0) return;
    if (lostLength_ != 0 && lostOffset_ + lostLength_ == offset) {
      lostLength_ += length;
      return;
    }
    Flush();
    lostOffset_ = offset;
    lostLength_ = length;
  }

  void Flush() {
    if (lostLength_ == 0) return;
    sink_.Unreadable(lostOffset_, lostLength_);
    result_.unreadableBytes += lostLength_;
    lostLength_ = 0;
  }

  const CXfsVolume& volume_;
  const VolumeView& view_;
  uint64_t size_;
  ByteSink& sink_;
  uint64_t blockSize_;
  AlignedBuffer buffer_;
  NodeReadResult result_;
  uint64_t lostOffset_ = 0;
  uint64_t lostLength_ = 0;
  uint64_t covered_ = 0;  // logical blocks below this were delivered, reported or skipped
};

NodeReadResult Refused(const char* reason) {
  NodeReadResult result;
  result.ok = false;
  result.reason = reason;
  return result;
}

// The volume offset of the first written extent in file order below size.
std::optional<uint64_t> FirstExtentStart(const CXfsVolume& volume, const std::vector<XfsExtent>& extents,
                                         uint64_t size) {
  const XfsExtent* first = nullptr;
  for (const XfsExtent& e : extents) {
    if (e.unwritten || e.blockCount == 0 || e.logicalBlock * volume.superblock.blockSize >= size) continue;
    if (first == nullptr || e.logicalBlock < first->logicalBlock) first = &e;
  }
  uint64_t offset = 0, length = 0;
  if (first == nullptr || !ExtentByteRange(volume, *first, offset, length)) return std::nullopt;
  return offset;
}

// A map kept without the inode (the deleted-file scan's, or the one extent the tree kept),
// delivered: of the checks, only the name's is left to make.
NodeReadResult DeliverKeptMap(const CXfsVolume& volume, const VolumeView& view, const FsNode& node, ByteSink& sink,
                              std::vector<XfsExtent> extents, std::vector<std::pair<uint64_t, uint64_t>> lost) {
  FileDelivery delivery(volume, view, node.size, sink);
  delivery.DeliverMap(std::move(extents), std::move(lost));
  NodeReadResult result = delivery.Finish();
  result.damage = volume.DistrustName(node.number);
  return result;
}

}  // namespace

std::optional<uint64_t> XfsEngine::DataStart(const FsNode& node) const {
  if (!node.IsFile() || node.IsSymlink() || node.size == 0) return std::nullopt;
  if (node.IsDeleted()) {
    if (node.handle == 0 || node.handle > volume_.deletedData.size()) return std::nullopt;
    return FirstExtentStart(volume_, volume_.deletedData[node.handle - 1].extents, node.size);
  }
  if (const auto extent = ContiguousFileExtent(node, volume_.superblock.blockSize)) {
    return FirstExtentStart(volume_, {*extent}, node.size);
  }
  std::vector<std::byte> bytes;
  if (!volume_.ReadInodeBytes(view_, node.number, bytes)) return std::nullopt;
  const auto inode = DecodeInode(ByteView(bytes), volume_.superblock);
  if (!inode || inode->format != xfs_format::kExtents) return std::nullopt;
  std::vector<XfsExtent> extents;
  WalkDataFork(volume_, view_, *inode, node.number, [&](const XfsExtent& e) {
    extents.push_back(e);
    return true;
  });
  return FirstExtentStart(volume_, extents, node.size);
}

NodeReadResult XfsEngine::ReadFile(const FsNode& node, ByteSink& sink) const {
  if (node.IsDeleted()) {
    // The inode was freed: its map is the one the deleted-file scan kept.
    if (node.handle == 0 || node.handle > volume_.deletedData.size()) return Refused("no data found for the deleted file");
    const XfsDeletedData& data = volume_.deletedData[node.handle - 1];
    return DeliverKeptMap(volume_, view_, node, sink, data.extents, data.lost);
  }
  if (const auto extent = ContiguousFileExtent(node, volume_.superblock.blockSize)) {
    // The tree found the inode sound, without attributes, and its map one extent.
    NodeReadResult result = DeliverKeptMap(volume_, view_, node, sink, {*extent}, {});
    result.attributes = NodeAttributes{};
    return result;
  }
  std::vector<std::byte> bytes;
  if (!volume_.ReadInodeBytes(view_, node.number, bytes)) return Refused("inode number out of range");
  const auto inode = DecodeInode(ByteView(bytes), volume_.superblock);
  if (!inode) return Refused("no inode");
  // The extents of a realtime file address the realtime device, which is not this volume.
  if ((inode->flags & xfs_inode_flag::kRealtime) != 0 && volume_.superblock.rtBlocks != 0) {
    return Refused("data on the realtime device");
  }
  FileDelivery delivery(volume_, view_, node.size, sink);
  if (inode->format != xfs_format::kExtents && inode->format != xfs_format::kBtree) {
    // No extent map a regular file could have: none of its bytes can be found.
    delivery.DeliverMap({}, {{0, UINT64_MAX}});
    return delivery.Finish();
  }
  const std::string untrusted = volume_.Distrust(ByteView(bytes), node.number);
  std::vector<XfsExtent> extents;
  std::vector<std::pair<uint64_t, uint64_t>> lost;
  const bool mapped = WalkDataFork(
      volume_, view_, *inode, node.number,
      [&](const XfsExtent& e) {
        extents.push_back(e);
        return true;
      },
      [&](uint64_t first, uint64_t end) { lost.emplace_back(first, end); });
  delivery.DeliverMap(std::move(extents), std::move(lost));
  NodeReadResult result = delivery.Finish();
  result.damage = untrusted;
  result.attributes = UserAttributesInInode(*inode);
  if (!mapped) {
    result.ok = false;
    result.reason = "unreadable block map";
  }
  return result;
}

}  // namespace vellumar
