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
// The instruction takes three cycles but starts one each cycle: three lanes of kLane bytes
// run side by side, then join. 504 bytes a round fit a 512-byte inode with one word left.
constexpr std::size_t kLane = 168;

// The register after kLane zero bytes, for a register holding only one byte of its value at
// one of its four places: XORed over the four bytes, the register run through kLane zeros.
struct LaneShift {
  std::array<std::array<uint32_t, 256>, 4> table;
  uint32_t operator()(uint32_t crc) const {
    return table[0][crc & 0xFF] ^ table[1][(crc >> 8) & 0xFF] ^ table[2][(crc >> 16) & 0xFF] ^ table[3][crc >> 24];
  }
};

constexpr LaneShift MakeLaneShift() {
  LaneShift shift{};
  for (int place = 0; place < 4; ++place) {
    for (uint32_t value = 0; value < 256; ++value) {
      uint32_t c = value << (8 * place);
      for (std::size_t k = 0; k < kLane; ++k) c = kTable[c & 0xFF] ^ (c >> 8);
      shift.table[place][value] = c;
    }
  }
  return shift;
}

__attribute__((target("sse4.2"))) uint32_t UpdateByInstruction(uint32_t crc, std::span<const std::byte> bytes) {
  static const LaneShift shift = MakeLaneShift();
  const std::byte* p = bytes.data();
  std::size_t n = bytes.size();
  auto word = [](const std::byte* at) {
    uint64_t w = 0;
    std::memcpy(&w, at, 8);
    return w;
  };
  uint64_t c = crc;
  // Lanes joined by CRC(A‖B) = shift(CRC(A)) ⊕ CRC₀(B), B of kLane bytes from a zero register.
  for (; n >= 3 * kLane; p += 3 * kLane, n -= 3 * kLane) {
    uint64_t a = c, b = 0, d = 0;
    for (std::size_t i = 0; i < kLane; i += 8) {
      a = _mm_crc32_u64(a, word(p + i));
      b = _mm_crc32_u64(b, word(p + kLane + i));
      d = _mm_crc32_u64(d, word(p + 2 * kLane + i));
    }
    c = shift(shift(static_cast<uint32_t>(a)) ^ static_cast<uint32_t>(b)) ^ static_cast<uint32_t>(d);
  }
  for (; n >= 8; p += 8, n -= 8) c = _mm_crc32_u64(c, word(p));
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
  // Inodes and most blocks are copied with the field zeroed and taken in one run: the
  // interleaved lanes need long runs, and the field splits an inode early.
  constexpr std::size_t kCopyLimit = 4096;
  if (all.size() <= kCopyLimit) {
    std::array<std::byte, kCopyLimit> copy;
    std::memcpy(copy.data(), all.data(), all.size());
    std::memset(copy.data() + crcOffset, 0, 4);
    return ~Crc32cUpdate(0xFFFFFFFFu, std::span<const std::byte>(copy.data(), all.size()));
  }
  uint32_t crc = Crc32cUpdate(0xFFFFFFFFu, all.first(crcOffset));
  crc = Crc32cUpdate(crc, kZero);
  crc = Crc32cUpdate(crc, all.subspan(crcOffset + 4));
  return ~crc;
}

bool XfsCrcMatches(ByteView block, std::size_t crcOffset) {
  return block.Has(crcOffset, 4) && XfsCrc(block, crcOffset) == block.U32Le(crcOffset);
}

}  // namespace vellumar
