/*
 * Checks Crc32cUpdate against the standard CRC-32C check value and against the table version on
 * the same random bytes.
 */
#include "xfs/crc32c.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

namespace vellumar {
namespace {

TEST(Crc32c, MatchesTheCheckValueAndTheTableOnEveryLengthAndAlignment) {
  constexpr std::string_view kCheck = "123456789";
  const std::span<const std::byte> check(reinterpret_cast<const std::byte*>(kCheck.data()), kCheck.size());
  // The update neither sets the start value nor inverts the result, so the caller does both.
  EXPECT_EQ(~Crc32cUpdate(0xFFFFFFFFu, check), 0xE3069283u);

  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<std::byte> bytes(1700);
  for (std::byte& b : bytes) b = static_cast<std::byte>(random());
  // Every length across several rounds of the interleaved lanes, at every word alignment.
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t length = 0; offset + length <= bytes.size(); ++length) {
      const std::span<const std::byte> part(bytes.data() + offset, length);
      const uint32_t seed = random();
      ASSERT_EQ(Crc32cUpdate(seed, part), Crc32cUpdateByTable(seed, part)) << offset << " " << length;
    }
  }
}

}  // namespace
}  // namespace vellumar
