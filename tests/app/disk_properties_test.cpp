// The disk properties of an image file tell its format, the other files it reads and what an
// EWF acquisition stored, in the texts of the translation.
#include <gtest/gtest.h>

#include <map>

#include "app/app_test_support.h"
#include "app/disk_list_window.h"
#include "core/disk_discovery.h"
#include "support/image_formats.h"

namespace vellumar::test::app {
namespace {

// Opens the image into a disk list of its own and returns the property rows of the first disk in
// it, keyed by name. The map outlives the list because it holds its own strings; if a name came
// twice, the later value would stay.
std::map<QString, QString> ImageProperties(const std::string& path) {
  DiskList disks;
  NullMessages messages;
  EXPECT_TRUE(OpenImageFile(path, disks, messages, DiskAnalysis{}));
  vellumar::app::DiskRow row;
  row.disk = &*disks.begin();
  std::map<QString, QString> rows;
  for (const auto& [name, value] : vellumar::app::PropertyRows(disks, row)) rows[name] = value;
  return rows;
}

TEST(DiskPropertiesTest, ImagesShowFormatFilesAndAcquisition) {
  REQUIRE_IMAGE_FORMATS();
  EnsureApplication();
  const ImageFormatFixtures& f = ImageFormatFixtures::Get();
  // md5sum prints the digest first, as 32 hex digits, and then the file name, so the cut keeps the
  // digest alone.
  const std::string md5 = RunTool({"md5sum", f.Raw()}).out.substr(0, 32);

  auto ewf = ImageProperties(f.File("segments.E01"));
  // Looking up a missing row yields an empty string, so its absence shows as a failed comparison.
  EXPECT_EQ(ewf[QStringLiteral("镜像格式")], QStringLiteral("ewf"));
  // Only segments.E01 was passed in, so E04 must have been found from it.
  EXPECT_TRUE(ewf[QStringLiteral("分段文件")].contains(QStringLiteral("segments.E04;")));
  EXPECT_EQ(ewf[QStringLiteral("MD5")], QString::fromStdString(md5));
  EXPECT_EQ(ewf[QStringLiteral("备注")], QStringLiteral("seized from the front desk"));
  EXPECT_EQ(ewf[QStringLiteral("案件编号")], QStringLiteral("CASE-2026-7"));

  auto vhd = ImageProperties(f.File("differencing.vhd"));
  EXPECT_EQ(vhd[QStringLiteral("镜像格式")], QStringLiteral("vhd (differencing)"));
  EXPECT_TRUE(vhd[QStringLiteral("父镜像")].contains(QStringLiteral("dynamic.vhd")));
  EXPECT_EQ(ImageProperties(f.Raw())[QStringLiteral("镜像格式")], QStringLiteral("raw"));
}

}  // namespace
}  // namespace vellumar::test::app
