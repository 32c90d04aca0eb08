// Text conversions at the edge: names read from disks become UTF-8 inside the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/byte_view.h"

namespace vellumar {

// UTF-16LE code units (at most maxUnits, ended early by a NUL unit) to UTF-8. Unpaired
// surrogates become U+FFFD.
std::string Utf16LeToUtf8(ByteView bytes, std::size_t maxUnits);

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, uint32_t codePoint);

// Removes leading and trailing blanks (space, tab, CR, LF, NUL).
std::string Trim(std::string_view text);

// The disk list's size text: one decimal, in GB, MB below 0.1 GB and KB below 0.0001 GB.
std::string SizeText(uint64_t bytes);

// The status bar's size text: one decimal and the unit without a space ("1.5KB", "1023.0B"),
// B to TB; 0 bytes and 1 PiB or more are the plain byte count.
std::string StatusBarSizeText(uint64_t bytes);

// The statistics' size text: as the status bar's, except that 0 bytes and 1 PiB or more give "0B".
std::string StatisticsSizeText(uint64_t bytes);

}  // namespace vellumar
