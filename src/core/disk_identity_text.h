// Identity strings of a disk as the device reports them: descriptor strings that may arrive
// hex-encoded, and the serial number in words 10-19 of an ATA IDENTIFY block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/byte_view.h"

namespace vellumar {

// The string at offset of a device descriptor, up to its terminating NUL. Empty when offset
// is 0 or negative or lies outside the descriptor. See DecodeIdentityString.
std::string DecodeDescriptorString(std::string_view descriptor, int64_t offset);

// Some devices report their identity strings as hexadecimal digits, two per character
// ("414243" for "ABC"). Each character counts lower-cased, white space as "0". When a
// character is no hex digit, a pair is incomplete, or an assembled non-zero byte is not
// printable ASCII, the text is taken as it stands instead, and is empty if it holds a
// non-printable character. The result is trimmed.
std::string DecodeIdentityString(std::string_view text);

// The serial number of a 512-byte IDENTIFY (DEVICE or PACKET DEVICE) block: the 20 bytes of
// words 10-19 in the order they lie in the block (the byte pairs are not exchanged), cut
// at trailing blanks and trimmed.
std::string SerialFromIdentify(ByteView identify);

}  // namespace vellumar
