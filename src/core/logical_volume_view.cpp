#include "core/logical_volume_view.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace vellumar {

std::string LvmUuidKey(std::string_view uuid) {
  std::string key;
  for (char c : uuid)
    if (c != '-') key.push_back(c);
  return key;
}

namespace {

// Where one stripe of a segment lies: its device (null when the PV is missing), the byte of
// its first extent there, and the end of the PV on that device.
struct StripePlace {
  const BlockDevice* device = nullptr;
  uint64_t start = 0;
  uint64_t pvEnd = 0;
};

struct SegmentPlace {
  uint64_t start = 0;   // byte of the logical volume where the segment begins
  uint64_t length = 0;  // bytes
  uint64_t chunk = 0;   // stripe size in bytes; 0 for a linear segment
  std::vector<StripePlace> stripes;  // empty when the segment cannot be mapped
};

// The disk or partition that holds physical volume pvId of group, as a place on a device.
// Disks of other groups are passed over; a disk without a groupId is taken when its UUID
// matches, since a PV without metadata may be listed before its group is known.
std::optional<StripePlace> FindPhysicalVolume(const DiskList& list, const DiskInfo& group, const std::string& pvId,
                                              DevicePool& pool, uint64_t extentBytes, uint64_t pvStartExtent) {
  for (const DiskInfo& disk : list) {
    if (disk.kind != disk_kind::kDisk) continue;
    if (!disk.groupId.empty() && disk.groupId != group.groupId) continue;
    uint64_t dataStart = 0, end = 0;
    bool found = false;
    if (!disk.memberId.empty() && LvmUuidKey(disk.memberId) == pvId) {
      dataStart = disk.peStart * SECTOR_SIZE;
      end = UINT64_MAX;
      found = true;
    } else {
      for (const PartitionInfo& p : disk.partitions) {
        if (p.pvUuid.empty() || LvmUuidKey(p.pvUuid) != pvId) continue;
        dataStart = (p.startSector + p.pvPeStart) * SECTOR_SIZE;
        end = p.sectorCount ? (p.startSector + p.sectorCount) * SECTOR_SIZE : UINT64_MAX;
        found = true;
        break;
      }
    }
    if (!found) continue;
    const BlockDevice* device = pool.Get(disk.devicePath);
    if (device == nullptr) continue;
    StripePlace place{device, 0, std::min(end, device->Size())};
    // An extent number that overflows the byte range lies beyond any device.
    if (pvStartExtent > (UINT64_MAX - dataStart) / std::max<uint64_t>(extentBytes, 1)) return StripePlace{};
    place.start = dataStart + pvStartExtent * extentBytes;
    return place;
  }
  return std::nullopt;
}

class LogicalVolumeView : public VolumeView {
 public:
  LogicalVolumeView(std::vector<SegmentPlace> segments, uint64_t size)
      : segments_(std::move(segments)), size_(size) {
    std::stable_sort(segments_.begin(), segments_.end(),
                     [](const SegmentPlace& a, const SegmentPlace& b) { return a.start < b.start; });
    for (std::size_t i = 1; i < segments_.size(); ++i)
      if (segments_[i].start - segments_[i - 1].start < segments_[i - 1].length) copies_ = true;
  }

  ReadOutcome Read(uint64_t offset, std::span<std::byte> out) const override {
    ReadOutcome r;
    const uint64_t n = offset < size_ ? std::min<uint64_t>(out.size(), size_ - offset) : 0;
    while (r.bytesRead < n) {
      const uint64_t pos = offset + r.bytesRead;
      std::byte* dst = out.data() + r.bytesRead;
      const uint64_t want = n - r.bytesRead;
      uint64_t next = size_;
      const SegmentPlace* seg = Holder(pos, next);
      if (seg == nullptr) {
        // A hole between segments (or before the first): nothing holds these bytes.
        Missing(r, dst, std::min(want, next - pos));
        continue;
      }
      const uint64_t within = pos - seg->start;
      uint64_t len = std::min(want, seg->length - within);
      if (seg->stripes.empty()) {
        Missing(r, dst, len);
        continue;
      }
      const StripePlace* stripe = &seg->stripes.front();
      uint64_t stripeOffset = within;
      if (seg->chunk != 0) {
        // Chunk k of the segment lies on stripe k mod n, in row k / n of that stripe.
        const uint64_t k = within / seg->chunk, count = seg->stripes.size();
        stripe = &seg->stripes[k % count];
        stripeOffset = (k / count) * seg->chunk + within % seg->chunk;
        len = std::min(len, seg->chunk - within % seg->chunk);
      }
      ReadStripe(*stripe, stripeOffset, dst, len, r);
    }
    std::memset(out.data() + r.bytesRead, 0, out.size() - r.bytesRead);
    return r;
  }
  uint64_t Size() const override { return size_; }

 private:
  static void Missing(ReadOutcome& r, std::byte* dst, uint64_t len) {
    std::memset(dst, 0, len);
    r.missingBytes += len;
    r.bytesRead += len;
  }

  // Bytes past the device's or the PV's end are as missing as a missing PV.
  static void ReadStripe(const StripePlace& s, uint64_t stripeOffset, std::byte* dst, uint64_t len,
                         ReadOutcome& r) {
    uint64_t got = 0;
    if (s.device != nullptr && stripeOffset <= UINT64_MAX - s.start && s.start + stripeOffset < s.pvEnd) {
      const uint64_t at = s.start + stripeOffset;
      const int64_t n = s.device->ReadAt(at, {dst, std::min(len, s.pvEnd - at)});
      if (n < 0) {
        r.ok = false;
      } else {
        got = static_cast<uint64_t>(n);
      }
    }
    r.bytesRead += got;
    if (got < len) Missing(r, dst + got, len - got);
  }

  static bool Holds(const SegmentPlace& s, uint64_t pos) { return pos >= s.start && pos - s.start < s.length; }
  static bool Complete(const SegmentPlace& s) {
    return !s.stripes.empty() &&
           std::all_of(s.stripes.begin(), s.stripes.end(), [](const StripePlace& p) { return p.device; });
  }

  // The segment to read at pos; nullptr in a hole, which ends at next. Segments over the
  // same extents are copies (the images of a mirror): the first whose physical volumes are
  // all present is read.
  const SegmentPlace* Holder(uint64_t pos, uint64_t& next) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), pos,
                               [](uint64_t p, const SegmentPlace& s) { return p < s.start; });
    if (it != segments_.end()) next = it->start;
    if (!copies_) {
      if (it == segments_.begin() || !Holds(*std::prev(it), pos)) return nullptr;
      return &*std::prev(it);
    }
    const SegmentPlace* first = nullptr;
    for (auto s = segments_.begin(); s != it; ++s) {
      if (!Holds(*s, pos)) continue;
      if (Complete(*s)) return &*s;
      if (first == nullptr) first = &*s;
    }
    return first;
  }

  std::vector<SegmentPlace> segments_;
  uint64_t size_;
  bool copies_ = false;
};

}  // namespace

std::unique_ptr<VolumeView> OpenLogicalVolumeView(const DiskList& list, const DiskInfo& group,
                                                  const LvmLogicalVolume& volume, DevicePool& pool) {
  if (group.kind != disk_kind::kLvmGroup) return nullptr;
  const uint64_t extentBytes = uint64_t{group.extentSize} * SECTOR_SIZE;
  std::vector<SegmentPlace> segments;
  for (const LvmSegment& seg : volume.segments) {
    SegmentPlace place;
    place.start = uint64_t{seg.startExtent} * extentBytes;
    place.length = uint64_t{seg.extentCount} * extentBytes;
    const uint64_t n = seg.stripes.size();
    // A striped segment needs its chunk size and the same number of extents on each stripe.
    const bool mappable = n == 1 || (n > 1 && seg.stripeSizeSectors != 0 && seg.extentCount % n == 0);
    if (mappable) {
      if (n > 1) place.chunk = uint64_t{seg.stripeSizeSectors} * SECTOR_SIZE;
      for (const LvmSegment::Stripe& stripe : seg.stripes)
        place.stripes.push_back(
            FindPhysicalVolume(list, group, LvmUuidKey(stripe.pvId), pool, extentBytes, stripe.pvStartExtent)
                .value_or(StripePlace{}));
    }
    segments.push_back(std::move(place));
  }
  return std::make_unique<LogicalVolumeView>(std::move(segments), volume.sizeSectors * SECTOR_SIZE);
}

}  // namespace vellumar
