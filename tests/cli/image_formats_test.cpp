// The same disk as raw and in every image format (support/image_formats.h) gives the same
// `disks` and the same recovered files; the disk list tells the format and, for EWF, the
// acquisition's hashes and case data.
#include "support/image_formats.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli_run.h"
#include "cli/xfs_fixture.h"

namespace vellumar::test {
namespace {

using Fixtures = ImageFormatFixtures;

// Each name is both a file of the fixtures and the parameter of one test run. A format added here
// also needs that file to be made by ImageFormatFixtures.
const char* const kImages[] = {"disk.qcow2",       "compressed.qcow2", "child.qcow2",  "dynamic.vhd",   "fixed.vhd",
                               "differencing.vhd", "dynamic.vhdx",     "fixed.vhdx",   "sparse.vmdk",   "flat.vmdk",
                               "split.vmdk",       "stream.vmdk",      "segments.E01", "compressed.E01"};

// `disks --json` without what names the file: its name, path and image details.
nlohmann::json DiskWithoutFile(const std::string& image) {
  nlohmann::json doc = DisksJson({image});
  // Anything but exactly one disk is returned whole, so a failed comparison prints it. The
  // discarded check comes first because indexing a discarded value would throw.
  if (doc.is_discarded() || doc["disks"].size() != 1) return doc;
  nlohmann::json disk = doc["disks"][0];
  // These keys differ between images by nature; whatever else the disk object holds must equal the
  // raw disk's.
  for (const char* key : {"name", "path", "image"}) disk.erase(key);
  return disk;
}

// The partition table of plain `disks`: every line from the table's header on.
std::string PlainTable(const std::string& image) {
  const ToolResult r = RunVellumar({"-i", image, "disks"});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto at = r.out.find("  #  Name");
  // Without the header the whole output is returned, so a changed table format shows up in the
  // comparison instead of throwing from substr.
  return at == std::string::npos ? r.out : r.out.substr(at);
}

// The parameterised tests run as Made/ImageFormatsCli, so the plain TESTs below that use this name
// form a suite of their own.
class ImageFormatsCli : public ::testing::TestWithParam<const char*> {};

TEST_P(ImageFormatsCli, ListTheSameDiskAndRecoverTheSameFiles) {
  REQUIRE_IMAGE_FORMATS();
  const Fixtures& f = Fixtures::Get();
  const std::string image = f.File(GetParam());
  EXPECT_EQ(DiskWithoutFile(image), DiskWithoutFile(f.Raw()));
  EXPECT_EQ(PlainTable(image), PlainTable(f.Raw()));

  // The manifest describes the file system that the images were made from, so recovery is checked
  // against known contents and not only against the raw image.
  const xfs::Manifest m = xfs::LoadManifest(Fixtures::kSourceFixture);
  // The same tree, entry for entry.
  const auto tree = [&](const std::string& disk) { return RunVellumar({"-i", disk, "--json", "ls", "/", "-r"}).out; };
  // The outputs are compared as text, so the order of the entries counts as well as their values.
  EXPECT_EQ(tree(image), tree(f.Raw()));

  // Each parameter recovers into a fresh directory, so files left by another format cannot hide a
  // missing one.
  TempDir out;
  const ToolResult r = xfs::Vellumar(image, xfs::VolumeArgs(image, m), {"recover", "/", "-o", out.path().string()});
  xfs::ExpectOnlySpecialsNotWritten(m, out.path(), r);
  xfs::ExpectRecoveredTree(out.path(), m.entries, r.out);
}

INSTANTIATE_TEST_SUITE_P(Made, ImageFormatsCli, ::testing::ValuesIn(kImages),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // GoogleTest allows no dots in test names: "segments.E01" becomes
                           // "segments_E01". The extension stays in, which keeps "fixed.vhd" and
                           // "fixed.vhdx" apart.
                           std::string name = info.param;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(ImageFormatsCli, DisksTellTheFormatAndTheAcquisition) {
  REQUIRE_IMAGE_FORMATS();
  const Fixtures& f = Fixtures::Get();
  // The hash stored in an EWF image covers the acquired disk's bytes, not the .E01 files, so it
  // must equal the MD5 of the raw image. md5sum prints it as the first 32 characters.
  const std::string md5 = RunTool({"md5sum", f.Raw()}).out.substr(0, 32);

  const nlohmann::json ewf = DisksJson({f.File("segments.E01")});
  ASSERT_FALSE(ewf.is_discarded());
  const nlohmann::json& image = ewf["disks"][0]["image"];
  EXPECT_EQ(image["format"], "ewf");
  // Only the first segment is named on the command line; the list holds the others found with it,
  // in order, without the opened file itself.
  EXPECT_EQ(image["files"],
            nlohmann::json::array({f.File("segments.E02"), f.File("segments.E03"), f.File("segments.E04")}));
  EXPECT_EQ(image["acquisition"]["md5"], md5);
  EXPECT_EQ(image["acquisition"]["notes"], "seized from the front desk");
  EXPECT_EQ(image["acquisition"]["caseNumber"], "CASE-2026-7");

  const ToolResult plain = RunVellumar({"-i", f.File("segments.E01"), "disks"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  // The explicit std::string makes all elements one type, which the braced list needs. The leading
  // spaces and the newline pin the end of each line as well as its text.
  for (const std::string& line :
       {std::string("  Format: ewf\n"), "  MD5: " + md5 + "\n", std::string("  Notes: seized from the front desk\n"),
        std::string("  Case number: CASE-2026-7\n")})
    EXPECT_NE(plain.out.find(line), std::string::npos) << line << " in\n" << plain.out;

  struct Shown {
    const char* file;
    const char* format;
    // A text to find in the plain output. Entries without a final newline are only the start of a
    // line, because paths that vary from run to run follow.
    const char* line;
  };
  for (const Shown& s :
       {Shown{"disk.img", "raw", "  Format: raw\n"}, Shown{"differencing.vhd", "vhd", "  Parent images: "},
        Shown{"fixed.vhdx", "vhdx", "  Format: vhdx (fixed)\n"}, Shown{"flat.vmdk", "vmdk", "  Extent files: "},
        Shown{"child.qcow2", "qcow2", "  Format: qcow2 (version 3, backed)\n"}}) {
    // The raw disk is reached through Raw(); the other names are looked up with File().
    const std::string path = std::string(s.file) == "disk.img" ? f.Raw() : f.File(s.file);
    EXPECT_EQ(DisksJson({path})["disks"][0]["image"]["format"], s.format) << s.file;
    EXPECT_NE(RunVellumar({"-i", path, "disks"}).out.find(s.line), std::string::npos) << s.file;
  }
}

TEST(ImageFormatsCli, AnImageWithoutItsParentFailsWithTheReason) {
  REQUIRE_IMAGE_FORMATS();
  TempDir alone;
  const std::string child = alone.File("child.qcow2");
  // Only the child is copied, into an empty directory, so its parent disk.qcow2 is not beside it.
  std::filesystem::copy_file(Fixtures::Get().File("child.qcow2"), child);
  const ToolResult r = RunVellumar({"-i", child, "disks"});
  EXPECT_NE(r.status, 0);
  // A failing status is not enough: the message has to name the parent, so that the user knows
  // which file to supply.
  EXPECT_NE(r.err.find("parent image disk.qcow2 not found"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vellumar::test
