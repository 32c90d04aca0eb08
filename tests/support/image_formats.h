// The same disk in every image format Vellumar reads: the raw MBR disk with an XFS partition
// of tests/fixtures/xfs (part-v5), converted by tests/fixtures/images/make-image-formats.sh
// with qemu-img and ewfacquire, once per test process.
#pragma once

#include <string>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vellumar::test {

class ImageFormatFixtures {
 public:
  static const ImageFormatFixtures& Get() {
    static const ImageFormatFixtures made;
    return made;
  }
  bool Made() const { return made_; }
  const std::string& Why() const { return why_; }  // when not made
  const std::string& Raw() const { return raw_; }
  // A file the script made, by its name there ("disk.qcow2", "segments.E01", …).
  std::string File(const std::string& name) const { return (dir_.path() / "formats" / name).string(); }

  // The fixture name the raw disk comes from, and the sector the differencing VHD holds
  // itself (filled with 0xAB; it lies in the gap before the first partition).
  static constexpr const char* kSourceFixture = "part-v5";
  static constexpr unsigned long long kDifferencingSector = 100;

 private:
  ImageFormatFixtures() {
    for (const char* tool : {"qemu-img", "ewfacquire", "xz"}) {
      if (!HaveTool(tool)) {
        why_ = std::string(tool) + " not installed";
        return;
      }
    }
    raw_ = dir_.File("disk.img");
    const std::string source = std::string(VELLUMAR_SOURCE_DIR) + "/tests/fixtures";
    const ToolResult unpack =
        RunTool({"sh", "-c", "xz -dc \"$0\" > \"$1\"", source + "/xfs/" + kSourceFixture + ".img.xz", raw_});
    const ToolResult convert = RunTool({"bash", source + "/images/make-image-formats.sh", raw_, dir_.File("formats")});
    made_ = unpack.status == 0 && convert.status == 0;
    why_ = unpack.err + convert.err;
  }
  TempDir dir_;
  std::string raw_;
  bool made_ = false;
  std::string why_;
};

#define REQUIRE_IMAGE_FORMATS()                             \
  if (!::vellumar::test::ImageFormatFixtures::Get().Made()) \
  GTEST_SKIP() << "no image-format fixtures: " << ::vellumar::test::ImageFormatFixtures::Get().Why()

}  // namespace vellumar::test
