// What the preview makes of a file's first bytes: pictures by signature, text by its bytes (a
// UTF-8 sequence cut by the read limit is still text), and whether a picture reaches its end.
#include "browse/content_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumar {
namespace {

ByteView View(const std::string& s) { return ByteView(s.data(), s.size()); }

TEST(ContentKind, KindsOfFirstBytes) {
  struct Case {
    std::string bytes;
    bool cutShort;
    ContentKind kind;
  };
  const std::string many(300, 'a');
  const Case cases[] = {
      {std::string("\xFF\xD8\xFF\xE1\x00\x10" "Exif", 10), false, ContentKind::kJpeg},
      {std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16), false, ContentKind::kPng},
      {"plain text\r\nwith lines\tand tabs\n", false, ContentKind::kText},
      {"\xE4\xB8\xAD\xE6\x96\x87 text", false, ContentKind::kText},
      {"\xEF\xBB\xBFwith a UTF-8 mark", false, ContentKind::kText},
      {"cut in \xE4\xB8", true, ContentKind::kText},   // the read limit cut the last character
      {"cut in \xE4\xB8", false, ContentKind::kBinary},  // the file itself ends there
      {"bad \xFF byte", false, ContentKind::kBinary},
      {std::string("has\0nul", 7), false, ContentKind::kBinary},
      {many + "\x01", false, ContentKind::kText},  // one control character in 300
      {"ab\x01\x02\x03", false, ContentKind::kBinary},
      {std::string("\xFF\xFEh\0i\0", 6), false, ContentKind::kUtf16Le},
      {std::string("\xFE\xFF\0h\0i", 6), false, ContentKind::kUtf16Be},
      {"", false, ContentKind::kBinary},
      {std::string("\xFF\xD8", 2), false, ContentKind::kBinary},  // too short for a picture
  };
  for (const Case& c : cases) EXPECT_EQ(KindOfContent(View(c.bytes), c.cutShort), c.kind) << c.bytes;
}

TEST(ContentKind, APictureHasItsEndOnlyWhenItsLastBytesAreThere) {
  // A JPEG with an Exif thumbnail (its own FF D9) before the picture's scan.
  const std::string thumbnail = std::string("\xFF\xD8\xFF\xE1\x00\x20" "Exif\xFF\xD8\xFF\xDA\x01\x02\xFF\xD9", 18);
  const std::string scan = std::string("\xFF\xDB\x00\x04\x01\x02\xFF\xDA\x00\x02\x11\xFF\x00\x22", 14);
  const std::string jpeg = thumbnail + scan + "\xFF\xD9";
  EXPECT_TRUE(PictureHasEnd(ContentKind::kJpeg, View(jpeg)));
  EXPECT_FALSE(PictureHasEnd(ContentKind::kJpeg, View(thumbnail + scan)));  // cut: only the thumbnail's end
  EXPECT_FALSE(PictureHasEnd(ContentKind::kJpeg, View(jpeg.substr(0, jpeg.size() - 1))));
  const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
  EXPECT_TRUE(PictureHasEnd(ContentKind::kPng, View(png)));
  EXPECT_FALSE(PictureHasEnd(ContentKind::kPng, View(png.substr(0, png.size() - 1))));
  EXPECT_FALSE(PictureHasEnd(ContentKind::kText, View(png)));
}

}  // namespace
}  // namespace vellumar
