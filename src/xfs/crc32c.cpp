#include "xfs/crc32c.h"

#include <array>

namespace vellumar {

namespace {

// Reflected polynomial 0x1EDC6F41.
constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0x82F63B78u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

uint32_t Update(uint32_t crc, const std::byte* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) crc = kTable[(crc ^ static_cast<uint8_t>(p[i])) & 0xFF] ^ (crc >> 8);
  return crc;
}

}  // namespace

uint32_t XfsCrc(ByteView block, std::size_t crcOffset) {
  if (!block.Has(crcOffset, 4)) return 0;
  constexpr std::byte kZero[4]{};
  uint32_t crc = Update(0xFFFFFFFFu, block.data(), crcOffset);
  crc = Update(crc, kZero, 4);
  crc = Update(crc, block.data() + crcOffset + 4, block.size() - crcOffset - 4);
  return ~crc;
}

bool XfsCrcMatches(ByteView block, std::size_t crcOffset) {
  return block.Has(crcOffset, 4) && XfsCrc(block, crcOffset) == block.U32Le(crcOffset);
}

}  // namespace vellumar
