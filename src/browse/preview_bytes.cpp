/*
 * Reads the start of a file into memory and records what is known of its bytes. ReadPreviewBytes
 * hands a PreviewSink to the engine, whose calls fill bytes, delivered, unreadable and runs until
 * the sink's limit is reached or a stop is requested. The result is then cut to that limit, and
 * after a failed read the gaps are marked unreadable. StateAt and VolumeOffsetOf answer from those
 * lists afterwards, and the range look-up relies on offset order.
 */
#include "browse/preview_bytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "browse/content_kind.h"

namespace vellumar {

namespace {

void AddRange(std::vector<FileRange>& ranges, uint64_t offset, uint64_t length) {
  if (length == 0) return;
  if (!ranges.empty() && ranges.back().offset + ranges.back().length == offset) {
    ranges.back().length += length;
    return;
  }
  ranges.push_back({offset, length});
}

// The ranges cut to [0, end).
void CutRanges(std::vector<FileRange>& ranges, uint64_t end) {
  // Ranges past the end go first, because end - r.offset below would wrap around for them.
  std::erase_if(ranges, [end](const FileRange& r) { return r.offset >= end; });
  for (FileRange& r : ranges) r.length = std::min(r.length, end - r.offset);
}

// The last range that starts at or before offset is the only candidate, as ranges are sorted and
// do not overlap: with {0, 10} and {20, 5}, offset 12 finds {0, 10}, and 12 - 0 < 10 fails, so the
// result is nullptr.
const FileRange* RangeHolding(const std::vector<FileRange>& ranges, uint64_t offset) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), offset,
                             [](uint64_t at, const FileRange& r) { return at < r.offset; });
  if (it == ranges.begin()) return nullptr;
  --it;
  return offset - it->offset < it->length ? &*it : nullptr;
}

// Collects deliveries up to a limit, which grows to the picture limit once the first bytes
// show a picture signature. Deliveries come in increasing offset order.
class PreviewSink : public ByteSink {
 public:
  PreviewSink(PreviewBytes& out, const PreviewLimits& limits, std::stop_token stop)
      : out_(out), limits_(limits), stop_(std::move(stop)), limit_(std::min(limits.first, out.fileSize)) {}

  bool Write(uint64_t offset, std::span<const std::byte> data) override {
    if (stop_.stop_requested()) {
      out_.stopped = true;
      return false;
    }
    if (offset >= limit_) return false;
    const uint64_t n = std::min<uint64_t>(data.size(), limit_ - offset);
    if (out_.bytes.size() < offset + n) out_.bytes.resize(offset + n);
    std::memcpy(out_.bytes.data() + offset, data.data(), n);
    AddRange(out_.delivered, offset, n);
    // Comes before the return value is worked out, because Decide may raise limit_ and so keep a
    // picture's read going.
    if (!decided_) Decide();
    // Everything below the limit is known once a delivery reaches it.
    return offset + data.size() < limit_;
  }

  void Unreadable(uint64_t offset, uint64_t length) override { AddRange(out_.unreadable, offset, length); }

  bool FromVolume(uint64_t offset, uint64_t volumeOffset, uint64_t length) override {
    // Only the place is noted; the bytes come through Write. A run may reach past the limit and is
    // cut after the read.
    if (length != 0) out_.runs.push_back({offset, volumeOffset, length});
    return false;
  }

  uint64_t Limit() const { return limit_; }

 private:
  // The signature decides once the first delivery holds it, or once it cannot: the file
  // does not start with a delivery of that many bytes.
  void Decide() {
    // AddRange joins adjacent deliveries, so a signature split over several calls still gathers in
    // the first range; once a gap follows that range, it can no longer grow.
    const FileRange& first = out_.delivered.front();
    const bool onlyFirst = out_.bytes.size() == first.offset + first.length;
    if (first.offset == 0 && first.length < kPictureSignatureBytes && onlyFirst) return;
    decided_ = true;
    if (first.offset == 0 && first.length >= kPictureSignatureBytes &&
        IsPicture(KindOfContent(ByteView(out_.bytes.data(), kPictureSignatureBytes), true)))
      limit_ = std::min(std::max(limits_.picture, limits_.first), out_.fileSize);
  }

  PreviewBytes& out_;
  const PreviewLimits& limits_;
  std::stop_token stop_;
  uint64_t limit_;
  bool decided_ = false;
};

}  // namespace

ByteState PreviewBytes::StateAt(uint64_t offset) const {
  if (RangeHolding(delivered, offset) != nullptr) return ByteState::kRead;
  if (RangeHolding(unreadable, offset) != nullptr) return ByteState::kUnreadable;
  // Also the answer for an offset past the loaded bytes, or for one that a stop left undelivered.
  return ByteState::kHole;
}

std::optional<uint64_t> PreviewBytes::VolumeOffsetOf(uint64_t offset) const {
  if (StateAt(offset) != ByteState::kRead) return std::nullopt;
  // The last run told for the byte: a later one replaces an earlier one.
  for (auto it = runs.rbegin(); it != runs.rend(); ++it)
    if (offset >= it->fileOffset && offset - it->fileOffset < it->length) return it->volumeOffset + (offset - it->fileOffset);
  return std::nullopt;
}

uint64_t PreviewBytes::UnreadableBytes() const {
  uint64_t total = 0;
  for (const FileRange& r : unreadable) total += r.length;
  return total;
}

PreviewBytes ReadPreviewBytes(const FsEngine& engine, const FsNode& node, const PreviewLimits& limits,
                              std::stop_token stop) {
  PreviewBytes out;
  out.fileSize = node.size;
  if (node.size == 0) return out;
  PreviewSink sink(out, limits, std::move(stop));
  const NodeReadResult result = engine.ReadFile(node, sink);
  const uint64_t end = sink.Limit();
  // A hole at the end brings no delivery, so bytes may still be shorter than the limit; the bytes
  // added here are zero.
  out.bytes.resize(end);
  CutRanges(out.delivered, end);
  CutRanges(out.unreadable, end);
  std::erase_if(out.runs, [end](const VolumeRun& r) { return r.fileOffset >= end; });
  for (VolumeRun& r : out.runs) r.length = std::min(r.length, end - r.fileOffset);
  if (!result.ok && !out.stopped) {
    // What the engine neither delivered nor reported is not known to be a hole.
    out.failure = result.reason;
    std::vector<FileRange> unknown;
    uint64_t at = 0;
    std::vector<FileRange> known = out.delivered;
    known.insert(known.end(), out.unreadable.begin(), out.unreadable.end());
    std::sort(known.begin(), known.end(), [](const FileRange& a, const FileRange& b) { return a.offset < b.offset; });
    // For end = 100, delivered {0, 40} and unreadable {60, 10}, the gaps are {40, 20} and {70,
    // 30}; sorted and joined, unreadable becomes {40, 60}.
    for (const FileRange& r : known) {
      if (r.offset > at) unknown.push_back({at, r.offset - at});
      at = std::max(at, r.offset + r.length);
    }
    if (at < end) unknown.push_back({at, end - at});
    out.unreadable.insert(out.unreadable.end(), unknown.begin(), unknown.end());
    std::sort(out.unreadable.begin(), out.unreadable.end(),
              [](const FileRange& a, const FileRange& b) { return a.offset < b.offset; });
    std::vector<FileRange> joined;
    for (const FileRange& r : out.unreadable) AddRange(joined, r.offset, r.length);
    out.unreadable = std::move(joined);
  }
  return out;
}

}  // namespace vellumar
