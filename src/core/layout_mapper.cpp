#include "core/layout_mapper.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vellumar {
namespace {

uint64_t SegmentEnd(const LayoutSegment& s) { return s.start + std::min(s.length, UINT64_MAX - s.start); }

// Bytes of the member its device can give: its length, cut at the device's end.
uint64_t Available(const LayoutMember& m) {
  if (m.device == nullptr) return 0;
  const uint64_t size = m.device->Size();
  return m.start < size ? std::min(m.length, size - m.start) : 0;
}

// Bytes of member index that the segment's rows reach into.
uint64_t Needed(const LayoutSegment& s, std::size_t index) {
  const uint64_t n = s.members.size();
  if (s.kind == LayoutKind::kLinear) return s.length;
  const uint64_t dataPerRow = s.kind == LayoutKind::kStriped ? n : n - 1;
  const uint64_t rowBytes = s.chunk * dataPerRow;
  const uint64_t full = s.length / rowBytes, rest = s.length % rowBytes;
  if (s.kind == LayoutKind::kStriped) {
    const uint64_t before = index * s.chunk;
    return full * s.chunk + (rest > before ? std::min(s.chunk, rest - before) : 0);
  }
  // A part row: its parity reaches as far as its longest data chunk.
  return full * s.chunk + std::min(s.chunk, rest);
}

bool Mappable(const LayoutSegment& s) {
  const std::size_t n = s.members.size();
  switch (s.kind) {
    case LayoutKind::kLinear: return n == 1;
    case LayoutKind::kStriped: return n >= 1 && s.chunk != 0;
    case LayoutKind::kRaid5: return n >= 2 && s.chunk != 0;
  }
  return false;
}

// Members of a mappable segment that cannot give every byte its rows reach into.
std::size_t Lacking(const LayoutSegment& s) {
  std::size_t lacking = 0;
  for (std::size_t i = 0; i < s.members.size(); ++i)
    if (Available(s.members[i]) < Needed(s, i)) ++lacking;
  return lacking;
}

// Whether every byte of the segment can be read (RAID-5: rebuilt).
bool Whole(const LayoutSegment& s) {
  if (!Mappable(s)) return false;
  const std::size_t lacking = Lacking(s);
  return lacking == 0 || (s.kind == LayoutKind::kRaid5 && lacking == 1);
}

// Reads up to len bytes of member at member byte pos into dst; returns the count placed.
// A missing member, a position past its extent or its device's end give fewer.
uint64_t ReadMember(const LayoutMember& m, uint64_t pos, std::byte* dst, uint64_t len, bool& ioError) {
  if (m.device == nullptr || pos >= m.length || pos > UINT64_MAX - m.start) return 0;
  const int64_t got = m.device->ReadAt(m.start + pos, {dst, std::min(len, m.length - pos)});
  if (got < 0) {
    ioError = true;
    return 0;
  }
  return static_cast<uint64_t>(got);
}

class LayoutView : public VolumeView {
 public:
  explicit LayoutView(VolumeLayout layout) : segments_(std::move(layout.segments)), size_(layout.size) {
    std::stable_sort(segments_.begin(), segments_.end(),
                     [](const LayoutSegment& a, const LayoutSegment& b) { return a.start < b.start; });
    for (const LayoutSegment& s : segments_) whole_.push_back(Whole(s));
    for (std::size_t i = 1; i < segments_.size(); ++i)
      if (segments_[i].start < SegmentEnd(segments_[i - 1])) copies_ = true;
  }

  ReadOutcome Read(uint64_t offset, std::span<std::byte> out) const override {
    ReadOutcome r;
    const uint64_t n = offset < size_ ? std::min<uint64_t>(out.size(), size_ - offset) : 0;
    while (r.bytesRead < n) {
      const uint64_t pos = offset + r.bytesRead;
      std::byte* dst = out.data() + r.bytesRead;
      const uint64_t want = n - r.bytesRead;
      uint64_t next = size_;
      const LayoutSegment* seg = Holder(pos, next);
      if (seg == nullptr) {
        // A hole between segments (or before the first): nothing holds these bytes.
        Missing(r, dst, std::min(want, next - pos));
        continue;
      }
      const uint64_t within = pos - seg->start;
      const uint64_t len = std::min(want, seg->length - within);
      if (seg->members.empty()) {
        Missing(r, dst, len);
        continue;
      }
      if (seg->kind == LayoutKind::kLinear) {
        ReadPiece(seg->members.front(), within, dst, len, r);
        continue;
      }
      const uint64_t count = seg->members.size(), k = within / seg->chunk, inChunk = within % seg->chunk;
      const uint64_t piece = std::min(len, seg->chunk - inChunk);
      if (seg->kind == LayoutKind::kStriped) {
        ReadPiece(seg->members[k % count], (k / count) * seg->chunk + inChunk, dst, piece, r);
        continue;
      }
      const uint64_t row = k / (count - 1);
      const uint64_t parity = (count - 1) - row % count;
      const uint64_t data = (parity + 1 + k % (count - 1)) % count;
      ReadRaid5Piece(*seg, data, row * seg->chunk + inChunk, dst, piece, r);
    }
    if (r.bytesRead < out.size()) std::memset(out.data() + r.bytesRead, 0, out.size() - r.bytesRead);
    return r;
  }
  uint64_t Size() const override { return size_; }

 private:
  static void Missing(ReadOutcome& r, std::byte* dst, uint64_t len) {
    std::memset(dst, 0, len);
    r.missingBytes += len;
    r.bytesRead += len;
  }

  static void ReadPiece(const LayoutMember& m, uint64_t pos, std::byte* dst, uint64_t len, ReadOutcome& r) {
    bool ioError = false;
    const uint64_t got = ReadMember(m, pos, dst, len, ioError);
    if (ioError) r.ok = false;
    r.bytesRead += got;
    if (got < len) Missing(r, dst + got, len - got);
  }

  // The bytes the data member does not give are the XOR of the same bytes of every other
  // member of the row, as far as all of them give them.
  static void ReadRaid5Piece(const LayoutSegment& seg, uint64_t data, uint64_t pos, std::byte* dst, uint64_t len,
                             ReadOutcome& r) {
    bool ioError = false;
    const uint64_t got = ReadMember(seg.members[data], pos, dst, len, ioError);
    uint64_t rebuilt = len - got;
    if (rebuilt != 0) {
      std::byte* rest = dst + got;
      std::memset(rest, 0, rebuilt);
      std::vector<std::byte> other(rebuilt);
      for (uint64_t i = 0; i < seg.members.size() && rebuilt != 0; ++i) {
        if (i == data) continue;
        rebuilt = std::min(rebuilt, ReadMember(seg.members[i], pos + got, other.data(), rebuilt, ioError));
        for (uint64_t b = 0; b < rebuilt; ++b) rest[b] ^= other[b];
      }
    }
    if (ioError) r.ok = false;
    r.bytesRead += got + rebuilt;
    if (got + rebuilt < len) Missing(r, dst + got + rebuilt, len - got - rebuilt);
  }

  static bool Holds(const LayoutSegment& s, uint64_t pos) { return pos >= s.start && pos - s.start < s.length; }

  // The segment to read at pos; nullptr in a hole, which ends at next. Of copies the first
  // whole one is read, else the first.
  const LayoutSegment* Holder(uint64_t pos, uint64_t& next) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), pos,
                               [](uint64_t p, const LayoutSegment& s) { return p < s.start; });
    if (it != segments_.end()) next = it->start;
    if (!copies_) {
      if (it == segments_.begin() || !Holds(*std::prev(it), pos)) return nullptr;
      return &*std::prev(it);
    }
    const LayoutSegment* first = nullptr;
    for (auto s = segments_.begin(); s != it; ++s) {
      if (!Holds(*s, pos)) continue;
      if (whole_[static_cast<std::size_t>(s - segments_.begin())]) return &*s;
      if (first == nullptr) first = &*s;
    }
    return first;
  }

  std::vector<LayoutSegment> segments_;
  std::vector<bool> whole_;
  uint64_t size_;
  bool copies_ = false;
};

}  // namespace

namespace {

// Every byte is readable when the whole segments together cover the volume.
bool Complete(const VolumeLayout& layout) {
  std::vector<std::pair<uint64_t, uint64_t>> whole;  // start, end
  for (const LayoutSegment& s : layout.segments)
    if (Whole(s)) whole.emplace_back(s.start, SegmentEnd(s));
  std::sort(whole.begin(), whole.end());
  uint64_t reach = 0;  // bytes from the volume's start covered so far
  for (const auto& [start, end] : whole) {
    if (reach >= layout.size || start > reach) break;
    reach = std::max(reach, end);
  }
  return reach >= layout.size;
}

}  // namespace

LayoutHealth CheckLayout(const VolumeLayout& layout) {
  if (!Complete(layout)) return LayoutHealth::kIncomplete;
  const bool degraded = std::any_of(layout.segments.begin(), layout.segments.end(), [&](const LayoutSegment& s) {
    return s.start < layout.size && (!Mappable(s) || Lacking(s) != 0);
  });
  return degraded ? LayoutHealth::kDegraded : LayoutHealth::kWhole;
}

std::unique_ptr<VolumeView> OpenLayoutView(VolumeLayout layout) {
  for (LayoutSegment& s : layout.segments)
    if (!Mappable(s)) s.members.clear();
  return std::make_unique<LayoutView>(std::move(layout));
}

}  // namespace vellumar
