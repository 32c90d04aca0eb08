// The sample images hold what their manifest says, as independent readers see them: The
// Sleuth Kit (fls, icat) for the FAT and NTFS volumes, xfs_db for the XFS volumes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "cli/cli_run.h"
#include "support/temp_dir.h"

namespace vellumar::test {
namespace {

// Checks the sample images against their JSON manifest through outside tools. Both tests walk
// disks, then volumes, then entries, and split the volumes by file system. For volumes other than
// XFS, FlsFiles maps each path to an inode address, icat copies that file out and its SHA-256 is
// compared. XFS volumes are cut into an image of their own, where xfs_db prints each entry's mode
// and size.
nlohmann::json Manifest() {
  std::ifstream in(SampleImage("sample.json"));
  // With exceptions off, malformed or unreadable JSON comes back as a discarded value, which a
  // caller can test with is_discarded().
  return nlohmann::json::parse(in, nullptr, false);
}

// fls -r -p: path → inode address of every regular file.
std::map<std::string, std::string> FlsFiles(const std::string& image, uint64_t start) {
  const ToolResult r = RunTool({"fls", "-o", std::to_string(start), "-r", "-p", "-F", image});
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::string> files;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // "r/r 36-128-1:\tdocs/a.txt" has its ":\t" at 12, so the path starts at 14 and the address is
    // the 8 characters from 4. Lines of another type are skipped.
    const auto colon = line.find(":\t");
    if (line.rfind("r/r ", 0) != 0 || colon == std::string::npos) continue;
    files["/" + line.substr(colon + 2)] = line.substr(4, colon - 4);
  }
  return files;
}

TEST(SampleImages, FatAndNtfsFilesAgreeWithTheSleuthKit) {
  if (!HaveTool("fls") || !HaveTool("icat")) GTEST_SKIP() << "sleuthkit not installed";
  const nlohmann::json manifest = Manifest();
  ASSERT_FALSE(manifest.is_discarded());
  TempDir dir;
  int checked = 0;
  for (const auto& disk : manifest["disks"]) {
    const std::string image = SampleImage(disk["image"]);
    for (const auto& volume : disk["volumes"]) {
      if (volume["fs"] == "SGI XFS") continue;
      const uint64_t start = volume["startSector"];
      const auto files = FlsFiles(image, start);
      for (const auto& e : volume["entries"]) {
        if (e["type"] != "file") continue;
        const std::string path = e["path"];
        // Must be an ASSERT: files.at(path) below would throw for a path fls did not list.
        ASSERT_TRUE(files.count(path)) << image << " " << start << " " << path;
        const std::string out = dir.File("copy");
        // The values reach sh as $0 to $3, so spaces in a path need no escaping, and the
        // redirection truncates the previous copy.
        const ToolResult cat = RunTool(
            {"sh", "-c", "icat -o \"$0\" \"$1\" \"$2\" > \"$3\"", std::to_string(start), image, files.at(path), out});
        ASSERT_EQ(cat.status, 0) << cat.err;
        EXPECT_EQ(Sha256(out), e["sha256"]) << image << " " << path;
        ++checked;
      }
    }
  }
  // Without this, a manifest with no matching file entry would pass without comparing anything.
  EXPECT_GT(checked, 0);
}

TEST(SampleImages, XfsEntriesAgreeWithXfsDb) {
  if (!HaveTool("xfs_db")) GTEST_SKIP() << "xfsprogs not installed";
  const nlohmann::json manifest = Manifest();
  TempDir dir;
  for (const auto& disk : manifest["disks"]) {
    const std::string image = SampleImage(disk["image"]);
    for (const auto& volume : disk["volumes"]) {
      if (volume["fs"] != "SGI XFS") continue;
      // xfs_db reads a file system from its first byte: cut the volume out.
      const std::string fsImage = dir.File("xfs.img");
      // skip and count are in 512-byte blocks, so at most 65536 × 512 = 32 MiB are copied.
      ASSERT_EQ(RunTool({"dd", "if=" + image, "of=" + fsImage, "bs=512",
                         "skip=" + std::to_string(volume["startSector"].get<uint64_t>()), "count=65536", "status=none"})
                    .status,
                0);
      for (const auto& e : volume["entries"]) {
        const ToolResult r = RunTool(
            {"xfs_db", "-r", "-c", "path " + e["path"].get<std::string>(), "-c", "print core.mode core.size", fsImage});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.err, "") << e["path"];
        const std::string type = e["type"];
        // xfs_db prints the mode in octal, type digits first: 040755 is a folder, 0120777 a
        // symlink, 0100644 a regular file.
        const char* modeType = type == "folder"    ? "core.mode = 04"
                               : type == "symlink" ? "core.mode = 012"
                                                   : "core.mode = 010";
        EXPECT_NE(r.out.find(modeType), std::string::npos) << e["path"] << "\n" << r.out;
        if (type == "file") {
          // The closing newline stops size 12 from matching 123.
          EXPECT_NE(r.out.find("core.size = " + std::to_string(e["size"].get<uint64_t>()) + "\n"), std::string::npos)
              << e["path"] << "\n"
              << r.out;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vellumar::test
