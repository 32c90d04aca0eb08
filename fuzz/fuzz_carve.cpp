// Carving over arbitrary volume bytes: the JPEG end rule and the Office summary reader.
#include <algorithm>
#include <cstring>

#include "carve/jpeg_end.h"
#include "carve/office_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumar;
  const ByteView bytes(data, size);
  if (IsJpegStart(bytes)) {
    const auto end = FindJpegEnd(bytes, 512);
    // An end equal to size is accepted; one beyond the input traps.
    if (end && *end > size) __builtin_trap();
  }
  // The identification takes a full 512-byte first sector, so shorter input skips it.
  if (size >= 512) {
    const auto read = [&](uint64_t sector, std::span<std::byte> out) {
      const uint64_t at = sector * 512;
      // Refusing a start at or past the end also keeps size - at from wrapping below.
      if (at >= size) return false;
      const std::size_t n = std::min<uint64_t>(out.size(), size - at);
      // Zeroes first what a short last sector can't fill: with 700 input bytes, a 512-byte read of
      // sector 1 gets 188 bytes and 324 zeros.
      std::fill(out.begin(), out.end(), std::byte{0});
      std::memcpy(out.data(), data + at, n);
      return true;
    };
    IdentifyOfficeDocument(bytes.Sub(0, 512), 7, read, OfficeRule{});
    IdentifyOfficeDocument(bytes.Sub(0, 512), 7, read, OfficeRule{976, 2048, true, 4096});
  }
  return 0;
}
