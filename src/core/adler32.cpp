#include "core/adler32.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vellumar {

namespace {

constexpr uint32_t kBase = 65521;
// The most bytes after which s2 still fits 32 bits, starting below kBase.
constexpr std::size_t kRunBytes = 5552;

uint32_t Scalar(const uint8_t* p, std::size_t n, uint32_t adler) {
  uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  while (n > 0) {
    const std::size_t run = n < kRunBytes ? n : kRunBytes;
    n -= run;
    for (std::size_t i = 0; i < run; ++i) {
      s1 += p[i];
      s2 += s1;
    }
    p += run;
    s1 %= kBase;
    s2 %= kBase;
  }
  return (s2 << 16) | s1;
}

#if defined(__x86_64__)
// 32 bytes a step. Over a run of K vectors of n = 32K bytes, byte i weighs n − i in s2: for
// byte j of vector k that is 32 × (K − 1 − k) + (32 − j). The first part is 32 × the sum of the
// byte sums of the vectors before each one, the second a multiply-add with fixed weights.
__attribute__((target("avx2"))) uint32_t Avx2(const uint8_t* p, std::size_t n, uint32_t adler) {
  constexpr std::size_t kVectorsPerRun = kRunBytes / 32;
  const __m256i weights = _mm256_set_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                          23, 24, 25, 26, 27, 28, 29, 30, 31, 32);
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i zero = _mm256_setzero_si256();
  uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  while (n >= 32) {
    const std::size_t vectors = n / 32 < kVectorsPerRun ? n / 32 : kVectorsPerRun;
    __m256i sums = zero, prefixes = zero, weighted = zero;
    for (std::size_t k = 0; k < vectors; ++k) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
      prefixes = _mm256_add_epi32(prefixes, sums);
      sums = _mm256_add_epi32(sums, _mm256_sad_epu8(v, zero));
      weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(v, weights), ones));
    }
    alignas(32) uint32_t lanes[3][8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[0]), sums);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[1]), prefixes);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[2]), weighted);
    uint64_t total[3] = {};
    for (int t = 0; t < 3; ++t)
      for (const uint32_t lane : lanes[t]) total[t] += lane;
    const uint64_t bytes = 32 * vectors;
    s2 = (s2 + bytes * s1 + 32 * total[1] + total[2]) % kBase;
    s1 = (s1 + total[0]) % kBase;
    p += bytes;
    n -= bytes;
  }
  return Scalar(p, n, static_cast<uint32_t>((s2 << 16) | s1));
}
#endif

}  // namespace

uint32_t Adler32(std::span<const std::byte> bytes, uint32_t adler) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return Avx2(p, bytes.size(), adler);
#endif
  return Scalar(p, bytes.size(), adler);
}

}  // namespace vellumar
