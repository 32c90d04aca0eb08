// The vectorised Adler-32 against its definition, over lengths around the 32-byte steps and
// the runs after which the sums are reduced, at every alignment, with the largest bytes.
#include "core/adler32.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

namespace vellumar {
namespace {

// RFC 1950, byte by byte.
uint32_t Definition(std::span<const std::byte> bytes, uint32_t adler = 1) {
  uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  for (const std::byte b : bytes) {
    s1 = (s1 + static_cast<uint8_t>(b)) % 65521;
    s2 = (s2 + s1) % 65521;
  }
  return (s2 << 16) | s1;
}

TEST(Adler32, AgreesWithTheDefinition) {
  EXPECT_EQ(Adler32(std::as_bytes(std::span(std::string_view("Wikipedia")))), 0x11E60398u);
  EXPECT_EQ(Adler32({}), 1u);
  std::mt19937 random(7);
  std::vector<std::byte> noise(40000), ones(40000, std::byte{0xFF});
  for (std::byte& b : noise) b = static_cast<std::byte>(random());
  for (const std::vector<std::byte>* bytes : {&noise, &ones}) {
    for (const std::size_t length : {1, 31, 32, 33, 64, 5551, 5552, 5553, 5600, 11104, 32768, 32801}) {
      for (std::size_t start = 0; start < 33; start += 8) {
        const auto span = std::span(*bytes).subspan(start, length);
        EXPECT_EQ(Adler32(span), Definition(span)) << length << " from " << start;
      }
    }
  }
  // Continued from an earlier part, as from a fresh start over the whole.
  const auto whole = std::span(ones).first(20000);
  EXPECT_EQ(Adler32(whole.subspan(7001), Adler32(whole.first(7001))), Definition(whole));
}

}  // namespace
}  // namespace vellumar
