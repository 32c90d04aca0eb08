/*
 * Recognises the start of a JPEG picture and finds its length by testing end markers against the
 * bytes that follow them.
 */
#include "carve/jpeg_end.h"

#include <algorithm>
#include <cstring>

namespace vellumar {

bool IsJpegStart(ByteView bytes) {
  return bytes.U8(0) == 0xFF && bytes.U8(1) == 0xD8 && bytes.U8(2) == 0xFF &&
         (bytes.Matches(6, "JFIF") || bytes.Matches(6, "Exif"));
}

std::optional<uint64_t> FindJpegEnd(ByteView window, uint32_t sectorBytes) {
  if (sectorBytes == 0) return std::nullopt;
  const std::byte* data = window.data();
  const uint64_t limit = std::min<uint64_t>(window.size(), kJpegWindowBytes);
  uint64_t k = 0;
  while (k + 3 < limit) {
    const void* hit = std::memchr(data + k, 0xFF, static_cast<std::size_t>(limit - 3 - k));
    if (hit == nullptr) break;
    k = static_cast<uint64_t>(static_cast<const std::byte*>(hit) - data);
    if (window.U8(k + 1) != 0xD9) {
      // One byte only: in FF FF D9 the second FF starts the marker.
      ++k;
      continue;
    }
    const uint64_t e = k + 2;
    const uint64_t r = e % sectorBytes;
    bool accepted = false;
    if (r == 0) {
      accepted = true;
    } else {
      // g is what is left of the sector after the marker. With sectors of 512, a marker at 1000
      // gives e = 1002 and g = 22, so eight zeros are needed; one at 1018 gives g = 4, where one
      // zero is enough.
      const uint64_t g = sectorBytes - r;
      if (g > 8) {
        accepted = true;
        for (uint64_t i = 0; i < 8 && accepted; ++i) accepted = window.Has(e + i, 1) && window.U8(e + i) == 0;
      } else {
        for (uint64_t i = 0; i < g && !accepted; ++i) accepted = window.Has(e + i, 1) && window.U8(e + i) == 0;
      }
    }
    if (accepted) {
      if (e >= kJpegWindowBytes) return std::nullopt;
      return e;
    }
    ++k;
  }
  return std::nullopt;
}

}  // namespace vellumar
