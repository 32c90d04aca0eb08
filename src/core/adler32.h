// Adler-32 (RFC 1950), the checksum of an uncompressed EWF chunk: vectorised where the
// processor has AVX2, several times faster than zlib's byte loop.
#pragma once

#include <cstdint>
#include <span>

namespace vellumar {

// The checksum of bytes continued from adler (1 for a fresh start).
uint32_t Adler32(std::span<const std::byte> bytes, uint32_t adler = 1);

}  // namespace vellumar
