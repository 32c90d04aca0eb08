// CRC-32C (Castagnoli), the checksum of v5 metadata: computed over the whole structure with
// its CRC field taken as zero, stored little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/byte_view.h"

namespace vellumar {

// The CRC-32C of block with the field at crcOffset taken as zero (what the field must hold).
uint32_t XfsCrc(ByteView block, std::size_t crcOffset);
// True when the little-endian CRC-32C at crcOffset matches the other bytes of block.
bool XfsCrcMatches(ByteView block, std::size_t crcOffset);

// The CRC-32C register after bytes (reflected, no inversion at either end): with the
// processor's CRC32 instruction where it has one (SSE4.2), else by table.
uint32_t Crc32cUpdate(uint32_t crc, std::span<const std::byte> bytes);
// The same by table alone, on every processor.
uint32_t Crc32cUpdateByTable(uint32_t crc, std::span<const std::byte> bytes);

}  // namespace vellumar
