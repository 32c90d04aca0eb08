// What the first bytes of a file hold, for the preview: a JPEG or PNG picture by its
// signature, text by its bytes, or anything else.
#pragma once

#include <cstdint>

#include "core/byte_view.h"

namespace vellumar {

enum class ContentKind : uint8_t {
  kBinary,
  kText,     // UTF-8 (ASCII included) without NUL and with few control characters
  kUtf16Le,  // text behind a UTF-16 byte-order mark
  kUtf16Be,
  kJpeg,     // FF D8 FF
  kPng,      // 89 'P' 'N' 'G' 0D 0A 1A 0A
};

// The signature bytes a picture kind needs at the start.
inline constexpr std::size_t kPictureSignatureBytes = 8;

// The kind of the bytes at a file's start. cutShort: the bytes stop before the file's end, so
// a UTF-8 sequence cut at their end does not make them binary.
ContentKind KindOfContent(ByteView bytes, bool cutShort);

bool IsPicture(ContentKind kind);

// Whether a picture's bytes reach its end: for a JPEG an end-of-image marker (FF D9) after
// the last start-of-scan (FF DA); for a PNG its IEND chunk. False for any other kind.
bool PictureHasEnd(ContentKind kind, ByteView bytes);

}  // namespace vellumar
