// JPEG carving: a picture start and the end rule that gives its length.
#pragma once

#include <cstdint>
#include <optional>

#include "core/byte_view.h"

namespace vellumar {

// The window a JPEG end is looked for in: 10 MiB from the picture's start.
inline constexpr uint64_t kJpegWindowBytes = 0xA00000;
// The bytes past the window that the zero test may reach.
inline constexpr uint64_t kJpegWindowSlack = 8;

// True when the bytes begin FF D8 FF with "JFIF" or "Exif" at offset 6.
bool IsJpegStart(ByteView bytes);

// The picture's size by its end marker FF D9: the end of the first marker (at k, k + 3 below
// the window) after which the file plausibly ends: either the marker ends its sector (of
// sectorBytes), or the bytes after it are zero (all of the next 8 when more than 8 remain in
// the sector, any of them otherwise). nullopt when none is found or the size reaches the
// window's end. A window cut short gives the same answer as the whole window whenever the
// answer plus 8 lies inside it.
std::optional<uint64_t> FindJpegEnd(ByteView window, uint32_t sectorBytes);

}  // namespace vellumar
