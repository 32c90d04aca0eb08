#include "ntfs/lznt1.h"

#include <algorithm>

#include "ntfs/ntfs_format.h"

namespace vellumar {

namespace {

constexpr uint16_t kChunkSizeMask = 0x0FFF;
constexpr uint16_t kChunkCompressed = 0x8000;

// Decodes one compressed chunk into out (at most 4 KiB); false when a back-reference reaches
// before the chunk's start or the tokens run past the chunk.
bool DecodeChunk(ByteView chunk, std::span<std::byte> out) {
  std::size_t in = 0;
  std::size_t produced = 0;
  while (in < chunk.size() && produced < out.size()) {
    const uint8_t flags = chunk.U8(in++);
    for (int bit = 0; bit < 8 && in < chunk.size() && produced < out.size(); ++bit) {
      if ((flags & (1u << bit)) == 0) {
        out[produced++] = static_cast<std::byte>(chunk.U8(in++));
        continue;
      }
      if (!chunk.Has(in, 2) || produced == 0) return false;
      const uint16_t token = chunk.U16Le(in);
      in += 2;
      unsigned offsetBits = 4;
      while ((std::size_t{1} << offsetBits) < produced) ++offsetBits;
      const unsigned lengthBits = 16 - offsetBits;
      const std::size_t displacement = (token >> lengthBits) + 1u;
      std::size_t length = (token & ((1u << lengthBits) - 1)) + 3u;
      if (displacement > produced) return false;
      length = std::min(length, out.size() - produced);
      for (std::size_t i = 0; i < length; ++i, ++produced) out[produced] = out[produced - displacement];
    }
  }
  return true;
}

}  // namespace

Lznt1Result DecompressLznt1(ByteView in, std::span<std::byte> out) {
  Lznt1Result result;
  std::size_t pos = 0;
  while (in.Has(pos, 2) && result.produced < out.size()) {
    const uint16_t header = in.U16Le(pos);
    if (header == 0) break;
    const std::size_t dataBytes = (header & kChunkSizeMask) + 1u;
    if (!in.Has(pos + 2, dataBytes)) {
      result.ok = false;
      return result;
    }
    const ByteView chunk = in.Sub(pos + 2, dataBytes);
    const std::size_t room = std::min(ntfs::kLznt1ChunkBytes, out.size() - result.produced);
    std::span<std::byte> target = out.subspan(result.produced, room);
    if ((header & kChunkCompressed) != 0) {
      if (!DecodeChunk(chunk, target)) {
        result.ok = false;
        return result;
      }
    } else {
      std::copy_n(chunk.data(), std::min(chunk.size(), room), target.begin());
    }
    result.produced += room;
    pos += 2 + dataBytes;
  }
  return result;
}

}  // namespace vellumar
