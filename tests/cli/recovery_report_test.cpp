// `recover --report FILE`: the DFXML report of a recovery, checked by an independent reader
// (tests/support/check_dfxml.py) against the written files and the image: every file's hash is
// the written file's and the original's, every byte run holds the file's bytes on the image,
// and the unreadable ranges of a cut copy are named. With DFXML_SCHEMA_DIR naming a folder
// that holds the DFXML schema (dfxml.xsd and its ref/ imports), the reports also validate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "cli/cli_run.h"
#include "cli/xfs_fixture.h"
#include "recover/dfxml_report.h"

namespace vellumar::test {
namespace {

namespace fs = std::filesystem;

struct Checked {
  nlohmann::json files;  // filename → {sha256, written, type, unreadable}
  unsigned runsChecked = 0;
};

// Runs the independent reader; a report it cannot read, or any error it finds, fails.
Checked CheckReport(const std::string& report, const std::string& destination, const std::string& image) {
  const ToolResult lint = RunTool({"xmllint", "--noout", report});
  EXPECT_EQ(lint.status, 0) << "not well-formed XML: " << lint.err;
  const ToolResult r = RunTool(
      {"python3", std::string(VELLUMAR_SOURCE_DIR) + "/tests/support/check_dfxml.py", report, destination, image});
  EXPECT_EQ(r.status, 0) << r.err;
  const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
  if (doc.is_discarded()) {
    ADD_FAILURE() << "checker output: " << r.out << r.err;
    return {};
  }
  EXPECT_TRUE(doc["errors"].empty()) << doc["errors"].dump(1);
  return {doc["files"], doc["runsChecked"].get<unsigned>()};
}

// The --vol argument of the sample disk's partition that starts at startSector; "" when none.
std::string SampleVolumeAt(uint64_t startSector) {
  const ToolResult disks = RunVellumar({"-i", SampleImage("sample.img"), "disks", "--json"});
  const nlohmann::json listed = nlohmann::json::parse(disks.out, nullptr, false);
  if (listed.is_discarded()) return {};
  for (const auto& p : listed["disks"][0]["partitions"])
    if (p["startSector"].get<uint64_t>() == startSector) return "0:" + std::to_string(p["index"].get<int>());
  return {};
}

// Recovers the live-v5 volume from a copy cut at 25 MiB into dir's "out", reporting to
// "report.xml"; image is the cut copy.
struct CutRecovery {
  std::string image, out, report;
  ToolResult result;
};
CutRecovery RecoverCutCopy(const TempDir& dir) {
  CutRecovery c{xfs::ImageCopy("live-v5", dir), dir.File("out"), dir.File("report.xml"), {}};
  fs::resize_file(c.image, 25ull << 20);
  c.result = RunVellumar({"-i", c.image, "recover", "/", "-o", c.out, "--json", "--report", c.report});
  return c;
}

// A report written straight from one record of a file cut at both ends of its only run: bytes
// [0, 2048) read from the image at 8192, [2048, 4096) unreadable there, [4096, 6144) unreadable
// where no run places them; written as a hard link under a name that holds markup, with a reason
// not to trust it. Its image, its written file and its report lie in dir.
struct RecordReport {
  std::string image, out, report;
};
RecordReport WriteRecordReport(const TempDir& dir) {
  RecordReport r{dir.File("image"), dir.File("out"), dir.File("report.xml")};
  std::string image(16384, '\0');
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>('a' + i % 26);
  std::ofstream(r.image, std::ios::binary) << image;
  fs::create_directories(r.out);
  const std::string name = "a?>\"&<b";
  std::ofstream(r.out + "/" + name, std::ios::binary) << image.substr(8192, 2048) << std::string(4096, '\0');
  WrittenRecord w;
  w.volumePath = "/dir/" + name;
  w.writtenPath = r.out + "/" + name;
  w.number = 131;
  w.size = 6144;
  w.hardLink = true;
  w.runs = {{0, 8192, 4096}};
  w.unreadable = {{2048, 4096}};
  w.damage = "inode 131: checksum fails";
  w.sha256 = Sha256(w.writtenPath);
  ReportSource source;
  source.image = r.image;
  source.volume = "Partition0";
  source.kind = FsKind::kXfs;
  source.imageOffset = 0;
  source.destination = r.out;
  std::string error;
  EXPECT_TRUE(WriteDfxmlReport(r.report, source, {w}, &error)) << error;
  return r;
}

// The record's runs are cut where its unreadable ranges lie, the unreadable bytes become zero-filled
// runs (with their place on the volume where a run gives one), and the written path, the hard link
// and the reason not to trust the bytes ride in <?vellumar ...?>, escaped.
TEST(RecoveryReport, SplitsRunsAtUnreadableRangesAndKeepsWhatDfxmlHasNoElementFor) {
  TempDir dir;
  const RecordReport r = WriteRecordReport(dir);
  const Checked checked = CheckReport(r.report, r.out, r.image);
  const std::string name = "dir/a?>\"&<b";
  ASSERT_TRUE(checked.files.contains(name)) << checked.files.dump();
  EXPECT_EQ(checked.files[name]["written"], "a?>\"&<b");
  EXPECT_EQ(checked.files[name]["unreadable"], 4096u);
  EXPECT_EQ(checked.runsChecked, 1u);
  const std::string xml = ReadFile(r.report);
  EXPECT_NE(xml.find("<byte_run file_offset=\"0\" fs_offset=\"8192\" img_offset=\"8192\" len=\"2048\"/>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<byte_run file_offset=\"2048\" fs_offset=\"10240\" img_offset=\"10240\" len=\"2048\" "
                     "fill=\"0\" type=\"unreadable\"/>"),
            std::string::npos);
  EXPECT_NE(xml.find("<byte_run file_offset=\"4096\" len=\"2048\" fill=\"0\" type=\"unreadable\"/>"),
            std::string::npos);
  EXPECT_NE(xml.find("<?vellumar written_as=\"a?&gt;&quot;&amp;&lt;b\" hard_link=\"1\" "
                     "untrusted=\"inode 131: checksum fails\"?>"),
            std::string::npos);
  EXPECT_NE(xml.find("<?vellumar volume_name=\"Partition0\" destination=\"" + r.out + "\"?>"), std::string::npos);
}

// Every volume of the sample disk (FAT32, NTFS, XFS): each file of the manifest is reported
// with the manifest's hash, and the runs checked on the image cover all three engines.
TEST(RecoveryReport, ListsEveryFileOfEachEngineWithItsHashAndItsRunsOnTheImage) {
  const std::string image = SampleImage("sample.img");
  std::ifstream in(SampleImage("sample.json"));
  const nlohmann::json manifest = nlohmann::json::parse(in);
  for (const auto& volume : manifest["disks"][0]["volumes"]) {
    const std::string fsName = volume["fs"].get<std::string>();
    SCOPED_TRACE(fsName);
    const std::string vol = SampleVolumeAt(volume["startSector"].get<uint64_t>());
    ASSERT_FALSE(vol.empty());
    TempDir dir;
    const std::string out = dir.File("out"), report = dir.File("report.xml");
    const ToolResult r = RunVellumar({"-i", image, "--vol", vol, "recover", "/", "-o", out, "--report", report});
    ASSERT_EQ(r.status, 0) << r.err;
    const Checked checked = CheckReport(report, out, image);
    EXPECT_GT(checked.runsChecked, 0u);
    unsigned files = 0;
    for (const auto& e : volume["entries"]) {
      if (e["type"] != "file") continue;
      ++files;
      // FAT and NTFS list the root folder's items under the fixed folder "根目录".
      std::string name = e["path"].get<std::string>().substr(1);
      if (!checked.files.contains(name)) name = "根目录/" + name;
      ASSERT_TRUE(checked.files.contains(name)) << name << " not in the report";
      EXPECT_EQ(checked.files[name]["sha256"], e["sha256"]) << name;
    }
    EXPECT_GE(checked.files.size(), files);
  }
}

// A copy cut short: the damaged files carry their unreadable ranges (as many bytes as the
// result lists), their hashes are those of the output with its zeros, and the rest keep the
// originals' hashes.
TEST(RecoveryReport, ACutCopyNamesTheUnreadableRangesOfEachDamagedFile) {
  TempDir dir;
  const auto [image, out, report, r] = RecoverCutCopy(dir);
  EXPECT_EQ(r.status, 1) << r.err;
  const nlohmann::json result = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_TRUE(result.is_object()) << r.out;
  std::map<std::string, uint64_t> damaged;
  for (const auto& d : result["damaged"])
    damaged[d["path"].get<std::string>().substr(out.size() + 1)] = d["unreadableBytes"];
  ASSERT_FALSE(damaged.empty());

  const Checked checked = CheckReport(report, out, image);
  std::map<std::string, std::string> original;
  for (const xfs::Item& i : xfs::LoadManifest("live-v5").entries) original[i.path.substr(1)] = i.sha256;
  unsigned reportedDamaged = 0;
  for (const auto& [name, file] : checked.files.items()) {
    if (file["type"] != "r") continue;
    const auto listed = damaged.find(file["written"].get<std::string>());
    if (listed == damaged.end()) {
      EXPECT_EQ(file["unreadable"], 0u) << name;
      EXPECT_EQ(file["sha256"], original[name]) << name;
    } else {
      ++reportedDamaged;
      EXPECT_EQ(file["unreadable"], listed->second) << name;
      EXPECT_NE(file["sha256"], original[name]) << name;
    }
  }
  EXPECT_EQ(reportedDamaged, damaged.size());
}

// A report that cannot be written (no such folder, or a file there already, which is never
// overwritten) fails the command, and the recovery itself stands.
TEST(RecoveryReport, AReportThatCannotBeWrittenFailsTheCommandAndOverwritesNothing) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing file" : "missing folder");
    TempDir dir;
    const std::string out = dir.File("out");
    const std::string report = existing ? dir.File("report.xml") : dir.File("no-such-folder/report.xml");
    if (existing) std::ofstream(report) << "precious";
    const ToolResult r = RunVellumar(
        {"-i", SampleImage("sample.img"), "--vol", "0:2", "recover", "/hello.txt", "-o", out, "--report", report});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("could not be written"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(out + "/hello.txt"));
    if (existing) {
      EXPECT_EQ(ReadFile(report), "precious");
    }
  }
}

// Every kind of report above (each engine of the sample disk, a cut copy, a record with runs
// split and instructions) validates against the DFXML schema the caller supplies.
TEST(RecoveryReport, ValidatesAgainstTheDfxmlSchema) {
  const char* schemaDir = std::getenv("DFXML_SCHEMA_DIR");
  if (schemaDir == nullptr || *schemaDir == '\0') GTEST_SKIP() << "DFXML_SCHEMA_DIR names no DFXML schema folder";
  TempDir dir, cutDir, recordDir;
  std::vector<std::string> reports;
  for (const uint64_t startSector : {2048, 77824, 131072}) {
    const std::string vol = SampleVolumeAt(startSector);
    ASSERT_FALSE(vol.empty()) << startSector;
    const std::string report = dir.File("report-" + vol.substr(2) + ".xml");
    const ToolResult r = RunVellumar(
        {"-i", SampleImage("sample.img"), "--vol", vol, "recover", "/", "-o", dir.File("out-" + vol.substr(2)),
         "--report", report});
    ASSERT_EQ(r.status, 0) << r.err;
    reports.push_back(report);
  }
  reports.push_back(RecoverCutCopy(cutDir).report);
  reports.push_back(WriteRecordReport(recordDir).report);
  std::vector<std::string> command{std::string(VELLUMAR_SOURCE_DIR) + "/tests/support/validate-dfxml.sh", schemaDir};
  command.insert(command.end(), reports.begin(), reports.end());
  const ToolResult lint = RunTool(command);
  EXPECT_EQ(lint.status, 0) << lint.err;
  for (const std::string& report : reports) EXPECT_NE(lint.err.find(report + " validates"), std::string::npos) << lint.err;
}

}  // namespace
}  // namespace vellumar::test
