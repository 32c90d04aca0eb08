/*
 * Checks how the start and the end of a JPEG are recognised, on buffers made by hand. Picture lays
 * down a JFIF header over filler, PutEnd writes an FF D9 marker into it, and each test then asks
 * IsJpegStart or FindJpegEnd about the result. Expected sizes include the two marker bytes.
 */
#include "carve/jpeg_end.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellumar {
namespace {

// The filler 0x55 is neither FF nor zero, so past the header a test meets just the markers and
// zeros it writes. size must be at least 10, the header's length.
std::vector<std::byte> Picture(std::size_t size) {
  std::vector<std::byte> bytes(size, std::byte{0x55});
  const uint8_t head[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
  for (std::size_t i = 0; i < sizeof head; ++i) bytes[i] = std::byte{head[i]};
  return bytes;
}

void PutEnd(std::vector<std::byte>& bytes, std::size_t at) {
  bytes[at] = std::byte{0xFF};
  bytes[at + 1] = std::byte{0xD9};
}

TEST(JpegEnd, StartNeedsJfifOrExifAtSix) {
  auto bytes = Picture(64);
  EXPECT_TRUE(IsJpegStart(ByteView(bytes)));
  bytes[6] = std::byte{'E'}, bytes[7] = std::byte{'x'}, bytes[8] = std::byte{'i'}, bytes[9] = std::byte{'f'};
  EXPECT_TRUE(IsJpegStart(ByteView(bytes)));
  bytes[7] = std::byte{'X'};
  EXPECT_FALSE(IsJpegStart(ByteView(bytes)));
}

TEST(JpegEnd, FirstMarkerThatEndsTheSectorOrIsFollowedByZeros) {
  struct Case {
    const char* what;
    std::size_t marker;      // where FF D9 stands
    std::size_t zerosAfter;  // zero bytes right after the marker
    std::optional<uint64_t> size;
  };
  const Case cases[] = {
      // The size ends with the marker.
      {"marker ends the sector", 510, 0, 512},
      {"marker two bytes short of the sector end, no zero", 508, 0, std::nullopt},
      {"eight zeros follow", 100, 8, 102},
      {"seven zeros are not enough mid-sector", 100, 7, std::nullopt},
      {"near the sector end one zero suffices", 504, 1, 506},
  };
  for (const Case& c : cases) {
    auto bytes = Picture(1024);
    PutEnd(bytes, c.marker);
    // Zeros start behind the marker: for 504, byte 506 becomes zero while 507 to 511 stay 0x55.
    for (std::size_t i = 0; i < c.zerosAfter; ++i) bytes[c.marker + 2 + i] = std::byte{0};
    EXPECT_EQ(FindJpegEnd(ByteView(bytes), 512), c.size) << c.what;
  }
}

TEST(JpegEnd, EarlierMarkerWithoutZerosIsSkipped) {
  auto bytes = Picture(2048);
  // The marker at 200 has filler behind it; the one at 1534 ends at 1536, which is 3 * 512.
  PutEnd(bytes, 200);
  PutEnd(bytes, 1534);
  EXPECT_EQ(FindJpegEnd(ByteView(bytes), 512), 1536u);
  EXPECT_EQ(FindJpegEnd(ByteView(bytes), 0), std::nullopt);
}

}  // namespace
}  // namespace vellumar
