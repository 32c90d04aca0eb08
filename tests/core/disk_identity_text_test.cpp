#include "core/disk_identity_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace vellumar {
namespace {

TEST(DecodeDescriptorString, HexEncodedPlainAndInvalidStrings) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"414243", "ABC"},      // hex digits, two per character
      {"4a4B4c", "JKL"},      // either case
      {"  414243  ", "ABC"},  // blanks count as "0": zero bytes are dropped
      {"41g2", "41g2"},       // a letter beyond f: copied as it stands
      {"ATA     ", "ATA"},    // plain text, trimmed
      {"WDC WD10EZEX-08W", "WDC WD10EZEX-08W"},
      {"1234", "1234"},  // 0x12 is not printable: plain text
      {"abc", "abc"},    // odd count of digits: plain text
      {"41\x01"
       "42",
       ""},                   // a non-printable character empties the result
      {"M\xC3\xBCller", ""},  // so does a byte beyond ASCII
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeIdentityString(c.text), c.want) << c.text;
}

TEST(DecodeDescriptorString, OffsetsIntoTheDescriptor) {
  const std::string descriptor(
      "\0\0ATA     \0"
      "414243\0",
      18);
  EXPECT_EQ(DecodeDescriptorString(descriptor, 2), "ATA");
  EXPECT_EQ(DecodeDescriptorString(descriptor, 11), "ABC");
  EXPECT_EQ(DecodeDescriptorString(descriptor, 0), "");   // no string
  EXPECT_EQ(DecodeDescriptorString(descriptor, -4), "");  // no string
  EXPECT_EQ(DecodeDescriptorString(descriptor, 18), "");  // beyond the descriptor
  EXPECT_EQ(DecodeDescriptorString(descriptor, 1000), "");
}

std::array<std::byte, 512> IdentifyBlock(const char (&serial)[21]) {
  std::array<std::byte, 512> block{};
  std::memset(block.data(), 0x5A, block.size());
  std::memcpy(block.data() + 20, serial, 20);
  return block;
}

TEST(SerialFromIdentify, TakesWordsTenToNineteenAsTheyLie) {
  // Eight characters followed by twelve blanks: exactly those eight, no byte pairs exchanged.
  EXPECT_EQ(SerialFromIdentify(ByteView(IdentifyBlock("WD-WCC4N            "))), "WD-WCC4N");
  // ATA strings are stored with the bytes of each word exchanged; they stay so.
  EXPECT_EQ(SerialFromIdentify(ByteView(IdentifyBlock("DW-CW4CN            "))), "DW-CW4CN");
  EXPECT_EQ(SerialFromIdentify(ByteView(IdentifyBlock("      S1ZNNEAD123456"))), "S1ZNNEAD123456");
  EXPECT_EQ(SerialFromIdentify(ByteView(IdentifyBlock("                    "))), "");
  EXPECT_EQ(SerialFromIdentify(ByteView()), "");  // no identify data
}

}  // namespace
}  // namespace vellumar
