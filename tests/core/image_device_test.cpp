// Image files in their container formats, made from one raw disk by the real tools
// (support/image_formats.h): each opens as the same disk byte for byte,
// reads stay right when many threads read at once, and what cannot be read is told, not
// made up.
#include "core/image_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "support/image_formats.h"

// libewf leaks the buffers of a damaged chunk it reads (an error path of its own). The leak
// is bounded: a range known damaged is never handed to libewf again.
extern "C" const char* __lsan_default_suppressions() { return "leak:libewf.so\n"; }

namespace vellumar {
namespace {

namespace fs = std::filesystem;

using test::ImageFormatFixtures;

const ImageFormatFixtures& Made() { return ImageFormatFixtures::Get(); }

// The raw disk's bytes, read once.
const std::string& RawBytes() {
  static const std::string bytes = test::ReadFile(Made().Raw());
  return bytes;
}

std::string ReadAll(const BlockDevice& device, std::size_t chunk) {
  std::string out(device.Size(), '\0');
  for (uint64_t at = 0; at < out.size(); at += chunk) {
    const std::size_t n = std::min<uint64_t>(chunk, out.size() - at);
    EXPECT_EQ(device.ReadAt(at, {reinterpret_cast<std::byte*>(out.data() + at), n}), static_cast<int64_t>(n)) << at;
  }
  return out;
}

struct Case {
  const char* file;
  ImageFormat format;
  const char* variant;
  std::vector<std::string> files;  // the other files read
};

class ImageFormats : public ::testing::TestWithParam<Case> {};

TEST_P(ImageFormats, OpenAsTheSameDiskByteForByte) {
  REQUIRE_IMAGE_FORMATS();
  const Case& c = GetParam();
  const ImageOpenResult opened = OpenImage(Made().File(c.file));
  ASSERT_TRUE(opened.device) << opened.error;
  EXPECT_EQ(opened.info.format, c.format);
  EXPECT_EQ(opened.info.variant, c.variant);
  std::vector<std::string> files;
  for (const std::string& f : opened.info.files) files.push_back(fs::path(f).filename().string());
  EXPECT_EQ(files, c.files);
  ASSERT_EQ(opened.device->Size(), RawBytes().size());

  std::string expected = RawBytes();
  if (std::string(c.file) == "differencing.vhd")
    expected.replace(ImageFormatFixtures::kDifferencingSector * 512, 512, 512, '\xAB');
  // An odd chunk size: reads that straddle the formats' clusters, blocks and segments.
  const std::string got = ReadAll(*opened.device, 3 * 65536 + 512);
  EXPECT_TRUE(got == expected) << "contents differ";

  // At the end: short, then nothing.
  std::string tail(4096, '\0');
  EXPECT_EQ(opened.device->ReadAt(got.size() - 512, {reinterpret_cast<std::byte*>(tail.data()), tail.size()}), 512);
  EXPECT_EQ(opened.device->ReadAt(got.size(), {reinterpret_cast<std::byte*>(tail.data()), tail.size()}), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Made, ImageFormats,
    ::testing::Values(Case{"disk.qcow2", ImageFormat::kQcow2, "version 3", {}},
                      Case{"compressed.qcow2", ImageFormat::kQcow2, "version 3", {}},
                      Case{"child.qcow2", ImageFormat::kQcow2, "version 3, backed", {"disk.qcow2"}},
                      Case{"dynamic.vhd", ImageFormat::kVhd, "dynamic", {}},
                      Case{"fixed.vhd", ImageFormat::kVhd, "fixed", {}},
                      Case{"differencing.vhd", ImageFormat::kVhd, "differencing", {"dynamic.vhd"}},
                      Case{"dynamic.vhdx", ImageFormat::kVhdx, "dynamic", {}},
                      Case{"fixed.vhdx", ImageFormat::kVhdx, "fixed", {}},
                      Case{"sparse.vmdk", ImageFormat::kVmdk, "monolithic sparse", {}},
                      Case{"flat.vmdk", ImageFormat::kVmdk, "monolithic flat", {"flat-flat.vmdk"}},
                      Case{"split.vmdk", ImageFormat::kVmdk, "split sparse", {"split-s001.vmdk"}},
                      Case{"stream.vmdk", ImageFormat::kVmdk, "stream optimized", {}},
                      Case{"segments.E01", ImageFormat::kEwf, "", {"segments.E02", "segments.E03", "segments.E04"}},
                      Case{"compressed.E01", ImageFormat::kEwf, "", {}}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name = info.param.file;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(ImageFormats, EwfCarriesTheAcquisitionsHashesAndCaseData) {
  REQUIRE_IMAGE_FORMATS();
  const ImageOpenResult opened = OpenImage(Made().File("compressed.E01"));
  ASSERT_TRUE(opened.device) << opened.error;
  std::map<std::string, std::string> values;
  for (const auto& v : opened.info.acquisition) values[v.key] = v.value;
  const std::string md5 = test::RunTool({"md5sum", Made().Raw()}).out.substr(0, 32);
  const std::string sha1 = test::RunTool({"sha1sum", Made().Raw()}).out.substr(0, 40);
  EXPECT_EQ(values["md5"], md5);
  EXPECT_EQ(values["sha1"], sha1);
  EXPECT_EQ(values["caseNumber"], "CASE-2026-7");
  EXPECT_EQ(values["evidenceNumber"], "EV-01");
  EXPECT_EQ(values["examiner"], "A. Examiner");
  EXPECT_EQ(values["description"], "sample disk");
  EXPECT_EQ(values["notes"], "seized from the front desk");
}

TEST(ImageFormats, ManyThreadsReadTheRightBytes) {
  REQUIRE_IMAGE_FORMATS();
  for (const char* file : {"compressed.qcow2", "segments.E01", "compressed.E01", "dynamic.vhdx", "stream.vmdk"}) {
    const ImageOpenResult opened = OpenImage(Made().File(file));
    ASSERT_TRUE(opened.device) << opened.error;
    const std::string& bytes = RawBytes();
    std::vector<std::thread> workers;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
      workers.emplace_back([&, t] {
        std::mt19937_64 random(t);
        std::string buf(40000, '\0');
        for (int i = 0; i < 300; ++i) {
          const uint64_t at = random() % (bytes.size() - buf.size());
          const int64_t n = opened.device->ReadAt(at, {reinterpret_cast<std::byte*>(buf.data()), buf.size()});
          if (n != static_cast<int64_t>(buf.size()) || bytes.compare(at, buf.size(), buf) != 0) ++wrong[t];
        }
      });
    }
    for (auto& w : workers) w.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0) << file << " thread " << t;
  }
}

TEST(ImageFormats, AnythingElseOpensByteForByte) {
  REQUIRE_IMAGE_FORMATS();
  for (const std::string& path : {Made().Raw(), Made().File("flat-flat.vmdk")}) {
    const ImageOpenResult opened = OpenImage(path);
    ASSERT_TRUE(opened.device) << opened.error;
    EXPECT_EQ(opened.info.format, ImageFormat::kRaw) << path;
    EXPECT_EQ(opened.device->Size(), RawBytes().size());
  }
  const ImageOpenResult missing = OpenImage(Made().File("none.img"));
  EXPECT_FALSE(missing.device);
  EXPECT_FALSE(missing.error.empty());
}

// A missing part is an error that names it, not a disk with holes.
TEST(ImageFormats, MissingPartsAreRefusedByName) {
  REQUIRE_IMAGE_FORMATS();
  test::TempDir alone;
  struct Part {
    std::vector<std::string> copied;  // the first is opened
    std::string said;
  };
  for (const Part& p : {Part{{"differencing.vhd"}, "dynamic.vhd"}, Part{{"child.qcow2"}, "disk.qcow2"},
                        Part{{"flat.vmdk"}, "extent"}}) {
    for (const std::string& f : p.copied)
      fs::copy_file(Made().File(f), alone.File(f), fs::copy_options::overwrite_existing);
    const ImageOpenResult opened = OpenImage(alone.File(p.copied.front()));
    EXPECT_FALSE(opened.device) << p.copied.front();
    EXPECT_NE(opened.error.find(p.said), std::string::npos) << opened.error;
  }
}

// A container file cut short (a copy that stopped, a download that broke off) is refused by
// name or reads as the disk it held, with an error for every read that touches what was lost:
// never zeros or stale bytes in their place.
TEST(ImageFormats, CutShortImagesNeverReadMadeUpBytes) {
  REQUIRE_IMAGE_FORMATS();
  struct Cut {
    std::vector<std::string> files;  // the first is opened, the last is cut
    const char* refusal;             // the error when the format cannot be opened cut short
  };
  const Cut cuts[] = {
      {{"disk.qcow2"}, nullptr},  // a cluster cut in two: libqcow would read past its buffer
      {{"compressed.qcow2"}, nullptr},
      {{"dynamic.vhd"}, "cut short"},  // libvhdi alone would take it for a raw disk
      {{"dynamic.vhdx"}, nullptr},
      {{"fixed.vhdx"}, nullptr},
      {{"sparse.vmdk"}, nullptr},
      {{"stream.vmdk"}, nullptr},
      {{"compressed.E01"}, nullptr},  // libewf would give the chunks whose table was lost
      {{"segments.E01", "segments.E02", "segments.E03", "segments.E04"}, nullptr},
  };
  const std::string& bytes = RawBytes();
  for (const Cut& c : cuts) {
    test::TempDir copy;
    for (const std::string& f : c.files) fs::copy_file(Made().File(f), copy.File(f));
    const std::string last = copy.File(c.files.back());
    // Past the middle, and off every cluster, block and sector boundary.
    fs::resize_file(last, fs::file_size(last) * 6 / 10 + 777);
    const ImageOpenResult opened = OpenImage(copy.File(c.files.front()));
    if (c.refusal) {
      EXPECT_FALSE(opened.device) << c.files.front();
      EXPECT_NE(opened.error.find(c.refusal), std::string::npos) << opened.error;
      continue;
    }
    if (!opened.device) {
      EXPECT_FALSE(opened.error.empty()) << c.files.front();
      continue;
    }
    int failed = 0, wrong = 0;
    std::string buf(65536 + 512, '\0');
    for (uint64_t at = 0; at < opened.device->Size(); at += buf.size()) {
      const std::size_t n = std::min<uint64_t>(buf.size(), opened.device->Size() - at);
      const int64_t got = opened.device->ReadAt(at, {reinterpret_cast<std::byte*>(buf.data()), n});
      if (got < 0)
        ++failed;
      else if (got != static_cast<int64_t>(n) || bytes.compare(at, n, buf, 0, n) != 0)
        ++wrong;
    }
    EXPECT_EQ(wrong, 0) << c.files.front();
    EXPECT_GT(failed, 0) << c.files.front();
  }
}

// By content, not by name: an E01 renamed opens; a missing segment is told as damage, its
// chunks fail to read and every other read gives the acquired bytes.
TEST(ImageFormats, EwfByContentAndWithASegmentMissing) {
  REQUIRE_IMAGE_FORMATS();
  test::TempDir copy;
  fs::copy_file(Made().File("compressed.E01"), copy.File("evidence.img"));
  const ImageOpenResult renamed = OpenImage(copy.File("evidence.img"));
  ASSERT_TRUE(renamed.device) << renamed.error;
  EXPECT_EQ(renamed.info.format, ImageFormat::kEwf);
  EXPECT_EQ(renamed.info.damage, "");

  for (const char* f : {"segments.E01", "segments.E02", "segments.E04"}) fs::copy_file(Made().File(f), copy.File(f));
  const ImageOpenResult opened = OpenImage(copy.File("segments.E01"));
  ASSERT_TRUE(opened.device) << opened.error;
  EXPECT_NE(opened.info.damage, "");
  const std::string& bytes = RawBytes();
  int failed = 0, wrong = 0;
  std::string buf(1 << 20, '\0');
  for (uint64_t at = 0; at < bytes.size(); at += buf.size()) {
    const int64_t n = opened.device->ReadAt(at, {reinterpret_cast<std::byte*>(buf.data()), buf.size()});
    if (n < 0)
      ++failed;
    else if (bytes.compare(at, buf.size(), buf) != 0)
      ++wrong;
  }
  EXPECT_GE(failed, 20);  // the 20 MiB of segments.E03
  EXPECT_EQ(wrong, 0);
}

// A chunk whose checksum does not match is an I/O error of its reads; every other read
// gives the acquired bytes: by reads of one chunk and by reads of many, which take the chunks
// straight into the caller's buffer.
TEST(ImageFormats, DamagedEwfChunksAreReadErrors) {
  REQUIRE_IMAGE_FORMATS();
  test::TempDir copy;
  for (const char* f : {"segments.E01", "segments.E02", "segments.E03", "segments.E04"})
    fs::copy_file(Made().File(f), copy.File(f));
  test::WriteAt(copy.File("segments.E02"), 10 << 20, std::string(64, '\x5A'));
  for (const std::size_t readBytes : {std::size_t{32768}, std::size_t{1} << 20}) {
    SCOPED_TRACE(readBytes);
    const ImageOpenResult opened = OpenImage(copy.File("segments.E01"));
    ASSERT_TRUE(opened.device) << opened.error;
    const std::string& bytes = RawBytes();
    int failed = 0, wrong = 0;
    std::string buf(readBytes, '\0');
    for (uint64_t at = 0; at < bytes.size(); at += buf.size()) {
      const std::size_t n = std::min<uint64_t>(buf.size(), bytes.size() - at);
      const int64_t got = opened.device->ReadAt(at, {reinterpret_cast<std::byte*>(buf.data()), n});
      if (got < 0)
        ++failed;
      else if (bytes.compare(at, n, buf, 0, n) != 0)
        ++wrong;
    }
    EXPECT_GE(failed, 1);
    EXPECT_LE(failed, 2);  // the reads of one chunk of 32 KiB
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace vellumar
