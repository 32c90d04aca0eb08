// `recover --report FILE`: the DFXML report of a recovery, checked by an independent reader
// (tests/support/check_dfxml.py) against the written files and the image: every file's hash is
// the written file's and the original's, every byte run holds the file's bytes on the image,
// and the unreadable ranges of a cut copy are named.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "cli/cli_run.h"
#include "cli/xfs_fixture.h"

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

// Every volume of the sample disk (FAT32, NTFS, XFS): each file of the manifest is reported
// with the manifest's hash, and the runs checked on the image cover all three engines.
TEST(RecoveryReport, ListsEveryFileOfEachEngineWithItsHashAndItsRunsOnTheImage) {
  const std::string image = SampleImage("sample.img");
  std::ifstream in(SampleImage("sample.json"));
  const nlohmann::json manifest = nlohmann::json::parse(in);
  for (const auto& volume : manifest["disks"][0]["volumes"]) {
    const std::string fsName = volume["fs"].get<std::string>();
    SCOPED_TRACE(fsName);
    const ToolResult disks = RunVellumar({"-i", image, "disks", "--json"});
    std::string vol;
    const nlohmann::json listed = nlohmann::json::parse(disks.out, nullptr, false);
    ASSERT_FALSE(listed.is_discarded()) << disks.out << disks.err;
    for (const auto& p : listed["disks"][0]["partitions"])
      if (p["startSector"].get<uint64_t>() == volume["startSector"].get<uint64_t>())
        vol = "0:" + std::to_string(p["index"].get<int>());
    ASSERT_FALSE(vol.empty()) << disks.out;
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
  const std::string image = xfs::ImageCopy("live-v5", dir);
  fs::resize_file(image, 25ull << 20);
  const std::string out = dir.File("out"), report = dir.File("report.xml");
  const ToolResult r = RunVellumar({"-i", image, "recover", "/", "-o", out, "--json", "--report", report});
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

}  // namespace
}  // namespace vellumar::test
