#include "xfs/crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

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

using UpdateFunction = uint32_t (*)(uint32_t, std::span<const std::byte>);

#if defined(__x86_64__)
// Eight bytes per instruction, the tail byte by byte.
__attribute__((target("sse4.2"))) uint32_t UpdateByInstruction(uint32_t crc, std::span<const std::byte> bytes) {
  const std::byte* p = bytes.data();
  std::size_t n = bytes.size();
  uint64_t c = crc;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word = 0;
    std::memcpy(&word, p, 8);
    c = _mm_crc32_u64(c, word);
  }
  auto c32 = static_cast<uint32_t>(c);
  for (; n > 0; ++p, --n) c32 = _mm_crc32_u8(c32, static_cast<uint8_t>(*p));
  return c32;
}

UpdateFunction ChooseUpdate() {
  return __builtin_cpu_supports("sse4.2") ? UpdateByInstruction : Crc32cUpdateByTable;
}
#else
UpdateFunction ChooseUpdate() { return Crc32cUpdateByTable; }
#endif

}  // namespace

uint32_t Crc32cUpdateByTable(uint32_t crc, std::span<const std::byte> bytes) {
  for (const std::byte b : bytes) crc = kTable[(crc ^ static_cast<uint8_t>(b)) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t Crc32cUpdate(uint32_t crc, std::span<const std::byte> bytes) {
  static const UpdateFunction update = ChooseUpdate();
  return update(crc, bytes);
}

uint32_t XfsCrc(ByteView block, std::size_t crcOffset) {
  if (!block.Has(crcOffset, 4)) return 0;
  constexpr std::byte kZero[4]{};
  const std::span<const std::byte> all(block.data(), block.size());
  uint32_t crc = Crc32cUpdate(0xFFFFFFFFu, all.first(crcOffset));
  crc = Crc32cUpdate(crc, kZero);
  crc = Crc32cUpdate(crc, all.subspan(crcOffset + 4));
  return ~crc;
}

bool XfsCrcMatches(ByteView block, std::size_t crcOffset) {
  return block.Has(crcOffset, 4) && XfsCrc(block, crcOffset) == block.U32Le(crcOffset);
}

}  // namespace vellumar
