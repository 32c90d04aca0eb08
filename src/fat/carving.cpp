#include "fat/carving.h"

#include <algorithm>
#include <vector>

#include "carve/jpeg_end.h"
#include "core/aligned_buffer.h"

namespace vellumar::fat {

namespace {

// Most pictures end inside the first piece; the window doubles from there.
constexpr uint64_t kFirstPiece = 64 << 10;
constexpr uint32_t kCompoundSector = 512;

}  // namespace

std::optional<uint64_t> JpegSizeAt(const VolumeView& view, uint64_t offset, uint32_t bytesPerSector) {
  if (offset >= view.Size()) return std::nullopt;
  const uint64_t whole = std::min(kJpegWindowBytes + kJpegWindowSlack, view.Size() - offset);
  AlignedBuffer window;
  for (uint64_t length = std::min(kFirstPiece, whole);; length = std::min(length * 2, whole)) {
    const uint64_t had = window.size();
    AlignedBuffer grown(length);
    std::copy_n(window.data(), had, grown.data());
    view.Read(offset + had, grown.Span().subspan(had));
    window = std::move(grown);
    const auto size = FindJpegEnd(ByteView(window.data(), window.size()), bytesPerSector);
    // Every byte the rule looked at up to an answer lies inside a window that holds the answer
    // and 8 bytes more.
    if (length == whole || (size && *size + kJpegWindowSlack <= length)) return size;
  }
}

OfficeRule FatOfficeRule(uint32_t bytesPerSector) { return OfficeRule{976, 2048, true, bytesPerSector}; }

std::optional<CarvedOffice> OfficeDocumentAt(const VolumeView& view, const FatGeometry& geometry, uint32_t cluster,
                                             ByteView clusterBytes, const OemDecoder& names) {
  if (!IsCompoundFileStart(clusterBytes)) return std::nullopt;
  const uint64_t start = geometry.ClusterOffset(cluster);
  const DocumentReader read = [&](uint64_t sector, std::span<std::byte> out) {
    std::fill(out.begin(), out.end(), std::byte{0});
    return view.Read(start + sector * kCompoundSector, out).bytesRead > 0;
  };
  auto document = IdentifyOfficeDocument(clusterBytes.Sub(0, kCompoundSector), cluster, read,
                                         FatOfficeRule(geometry.bytesPerSector));
  if (!document) return std::nullopt;
  document->name = names.Decode(document->name);
  if (const auto length = CompoundFileLength(clusterBytes, read)) document->size = std::min(document->size, *length);
  return document;
}

}  // namespace vellumar::fat
