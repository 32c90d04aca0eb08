#include "core/qcow_cluster_map.h"

#include <algorithm>

namespace vellumar {
namespace {

// The QCOW2 header (all fields big-endian) and its table entries.
constexpr uint32_t kMagic = 0x514649fb;  // "QFI\xfb"
constexpr uint64_t kIncompatibleDataFile = 1u << 2;
constexpr uint64_t kIncompatibleExtendedL2 = 1u << 4;
constexpr uint64_t kOffsetMask = 0x00fffffffffffe00;  // bits 9-55: a table's or cluster's place
constexpr uint64_t kL1Reserved = 0x7f000000000001ff;  // must be zero in an L1 entry
constexpr uint64_t kL2Reserved = 0x3f000000000001fe;  // must be zero in a standard L2 entry
constexpr uint64_t kCompressed = 1ull << 62;
constexpr uint64_t kAllZeros = 1;  // version 3: the cluster reads as zeros
constexpr uint64_t kMaxL1Entries = 1u << 22;
constexpr uint64_t kMaxVirtualSize = 1ull << 62;

uint64_t BigEndian(const std::byte* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<uint8_t>(p[i]);
  return v;
}

// Entries of a table of big-endian 64-bit values; false when the file ends before the last.
bool ReadEntries(const BlockDevice& file, uint64_t offset, std::vector<uint64_t>& entries) {
  if (entries.empty()) return true;
  std::vector<std::byte> bytes(entries.size() * 8);
  const uint64_t got = ReadFully(file, offset, bytes);
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = BigEndian(bytes.data() + i * 8, 8);
  return got == bytes.size();
}

// The fields of the header that place the L1 table and size the guest disk.
struct Geometry {
  uint64_t clusterBits;
  uint64_t virtualSize;
  uint64_t l1Entries;
  uint64_t l1Offset;
};

Geometry GeometryOf(const std::byte* header) {
  return {BigEndian(header + 20, 4), BigEndian(header + 24, 8), BigEndian(header + 36, 4), BigEndian(header + 40, 8)};
}

bool SizesInRange(const Geometry& g) {
  return g.clusterBits >= 9 && g.clusterBits <= 21 && g.virtualSize <= kMaxVirtualSize;
}

// The L1 entries the virtual size needs (sizes in range).
uint64_t L1EntriesNeeded(const Geometry& g) {
  const uint64_t l1Bits = 2 * g.clusterBits - 3;
  return (g.virtualSize >> l1Bits) + ((g.virtualSize & ((1ull << l1Bits) - 1)) != 0);
}

}  // namespace

std::optional<std::string> QcowClusterMap::HeaderFault(const BlockDevice& file) {
  std::byte header[48] = {};
  if (ReadFully(file, 0, header) < sizeof header || BigEndian(header, 4) != kMagic) return std::nullopt;
  const Geometry g = GeometryOf(header);
  if (!SizesInRange(g))
    return "QCOW header: cluster size of 2^" + std::to_string(g.clusterBits) + " bytes, virtual size " +
           std::to_string(g.virtualSize);
  if (const uint64_t needed = L1EntriesNeeded(g); g.l1Entries < needed)
    return "QCOW header: an L1 table of " + std::to_string(g.l1Entries) + " entries for a virtual size that needs " +
           std::to_string(needed);
  return std::nullopt;
}

std::optional<QcowClusterMap> QcowClusterMap::Read(std::shared_ptr<const BlockDevice> file) {
  std::byte header[104] = {};
  const uint64_t got = ReadFully(*file, 0, header);
  if (got < 72 || BigEndian(header, 4) != kMagic) return std::nullopt;
  const uint64_t version = BigEndian(header + 4, 4);
  if (version != 2 && version != 3) return std::nullopt;
  if (version == 3 && (got < 80 || BigEndian(header + 72, 8) & (kIncompatibleDataFile | kIncompatibleExtendedL2)))
    return std::nullopt;
  const Geometry g = GeometryOf(header);
  if (!SizesInRange(g)) return std::nullopt;
  QcowClusterMap map;
  map.clusterBits_ = static_cast<uint32_t>(g.clusterBits);
  map.virtualSize_ = g.virtualSize;
  // Entries past those the disk's size needs are never looked at.
  const uint64_t entries = std::min(g.l1Entries, L1EntriesNeeded(g));
  if (entries > kMaxL1Entries) return std::nullopt;
  map.l1_.resize(entries);
  // An L1 table cut short leaves the entries past the end as zeros, which would read as
  // unallocated: the map is refused, as libqcow refuses such a file.
  if (!ReadEntries(*file, g.l1Offset, map.l1_)) return std::nullopt;
  map.file_ = std::move(file);
  return map;
}

QcowClusterMap::Cluster QcowClusterMap::State(uint64_t cluster) {
  const uint32_t l2Bits = clusterBits_ - 3;
  const uint64_t l1Index = cluster >> l2Bits;
  // Past the image's size (a backing file smaller than its child) a cluster reads as zeros.
  if (cluster > (virtualSize_ - 1) >> clusterBits_ || virtualSize_ == 0) return Cluster::kHeld;
  if (l1Index >= l1_.size()) return Cluster::kUnallocated;
  // A reserved bit set: libqcow would not read the place the entry seems to name.
  if (l1_[l1Index] & kL1Reserved) return Cluster::kUnreadable;
  const uint64_t tableAt = l1_[l1Index] & kOffsetMask;
  if (tableAt == 0) return Cluster::kUnallocated;
  const uint64_t clusterBytes = 1ull << clusterBits_;
  const uint64_t fileSize = file_->Size();
  if (tableAt != cachedTable_) {
    table_.assign(clusterBytes / 8, 0);
    cachedWhole_ = ReadEntries(*file_, tableAt, table_);
    cachedTable_ = tableAt;
  }
  if (!cachedWhole_) return Cluster::kUnreadable;
  const uint64_t entry = table_[cluster & ((1ull << l2Bits) - 1)];
  if (entry & kCompressed) {
    // Offset in the low bits, then the count of further 512-byte sectors it spans.
    const uint32_t offsetBits = 62 - (clusterBits_ - 8);
    const uint64_t at = entry & ((1ull << offsetBits) - 1);
    const uint64_t sectors = ((entry & ~kCompressed) >> offsetBits) + 1;
    return (at & ~uint64_t{511}) + sectors * 512 > fileSize ? Cluster::kUnreadable : Cluster::kHeld;
  }
  if (entry & kL2Reserved) return Cluster::kUnreadable;
  const uint64_t at = entry & kOffsetMask;
  // A cluster that reads as zeros may still name a place; it must lie in the file all the same.
  if (at != 0) return at + clusterBytes > fileSize ? Cluster::kUnreadable : Cluster::kHeld;
  return entry & kAllZeros ? Cluster::kHeld : Cluster::kUnallocated;
}

namespace {

bool RangeCut(std::vector<QcowClusterMap>& chain, std::size_t layer, uint64_t offset, uint64_t length) {
  if (layer >= chain.size() || length == 0) return false;
  QcowClusterMap& map = chain[layer];
  const uint32_t bits = map.ClusterBits();
  const uint64_t end = offset + length;
  for (uint64_t c = offset >> bits; c <= (end - 1) >> bits; ++c) {
    switch (map.State(c)) {
      case QcowClusterMap::Cluster::kUnreadable: return true;
      case QcowClusterMap::Cluster::kHeld: break;
      case QcowClusterMap::Cluster::kUnallocated: {
        const uint64_t from = std::max(offset, c << bits);
        const uint64_t to = std::min(end, (c + 1) << bits);
        if (RangeCut(chain, layer + 1, from, to - from)) return true;
        break;
      }
    }
  }
  return false;
}

}  // namespace

bool QcowRangeCut(std::vector<QcowClusterMap>& chain, uint64_t offset, uint64_t length) {
  return RangeCut(chain, 0, offset, length);
}

}  // namespace vellumar
