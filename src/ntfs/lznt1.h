// LZNT1, the compression of NTFS compression units.
#pragma once

#include <cstddef>
#include <span>

#include "core/byte_view.h"

namespace vellumar {

struct Lznt1Result {
  std::size_t produced = 0;  // bytes written to out (whole 4 KiB chunks, the last one padded)
  bool ok = true;            // false: a chunk is malformed; out holds what came before it
};

// Decompresses the chunks of one compression unit into out (the unit's size, zero-filled by
// the caller). A zero chunk header or the end of the input ends the unit; a chunk shorter than
// 4 KiB is padded with zeros.
Lznt1Result DecompressLznt1(ByteView in, std::span<std::byte> out);

}  // namespace vellumar
