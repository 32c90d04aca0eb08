// CRC-32C (Castagnoli), the checksum of v5 metadata: computed over the whole structure with
// its CRC field taken as zero, stored little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_view.h"

namespace vellumar {

// The CRC-32C of block with the field at crcOffset taken as zero (what the field must hold).
uint32_t XfsCrc(ByteView block, std::size_t crcOffset);
// True when the little-endian CRC-32C at crcOffset matches the other bytes of block.
bool XfsCrcMatches(ByteView block, std::size_t crcOffset);

}  // namespace vellumar
