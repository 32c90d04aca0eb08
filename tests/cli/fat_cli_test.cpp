// `vellumar ls`, `recover` and `stats` on the FAT fixtures: the open, `--scan deleted`,
// `--scan formatted` and `--no-fat`, with recovered files compared by SHA-256.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "cli/cli_run.h"
#include "partition/ldm_image.h"

namespace vellumar::test {
namespace {

// Unpacks a compressed FAT fixture into the test's temporary folder and returns the path of the
// raw image. The tests pass that path to the command line tool and check its listing or the
// digests of the files it writes. The two paths reach the shell as $0 and $1, so spaces in them
// need no escaping. A failed unpack is reported but does not stop the test, and the path is
// returned anyway.
std::string FatImage(const TempDir& dir, const std::string& name) {
  const std::string image = dir.File(name + ".img");
  const std::string packed = std::string(VELLUMAR_SOURCE_DIR) + "/tests/fixtures/fat/" + name + ".img.xz";
  EXPECT_EQ(RunTool({"sh", "-c", "xz -dc \"$0\" > \"$1\"", packed, image}).status, 0) << name;
  return image;
}

// Maps a content name such as "big.bin" to its SHA-256. The key is the content, not a path, so the
// tests can look up a file that was renamed, moved or carved. If two entries share a content name,
// the last one wins.
std::map<std::string, std::string> ShaByContent() {
  std::ifstream in(std::string(VELLUMAR_SOURCE_DIR) + "/tests/fixtures/fat/fat-manifest.json");
  const nlohmann::json manifest = nlohmann::json::parse(in);
  std::map<std::string, std::string> sha;
  for (const auto& f : manifest["files"]) sha[f["content"].get<std::string>()] = f["sha256"].get<std::string>();
  return sha;
}

// path → type of `ls -r --json` over the image.
std::map<std::string, std::string> Listing(const std::string& image, std::vector<std::string> extra = {}) {
  // The extra options go after the command, so one helper serves both the plain open and the
  // scans.
  std::vector<std::string> args{"-i", image, "ls", "/", "-r", "--json"};
  args.insert(args.end(), extra.begin(), extra.end());
  const ToolResult r = RunVellumar(args);
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::string> out;
  // With exceptions off, output that is not JSON gives a discarded value and an empty map. A test
  // that then calls at() fails on the missing path.
  const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
  if (j.is_discarded()) return out;
  for (const auto& e : j["entries"]) out[e["path"].get<std::string>()] = e["type"].get<std::string>();
  return out;
}

TEST(FatCli, LsShowsLiveAndDeletedItemsOfTheOpenAndTheScans) {
  TempDir dir;
  const std::string image = FatImage(dir, "fat16-s4");
  const auto opened = Listing(image);
  EXPECT_EQ(opened.at("/根目录/docs/frag.bin"), "file");
  EXPECT_EQ(opened.at("/根目录/中文目录/中文文件名.txt"), "file");
  // Deleting a FAT entry overwrites the first byte of its short name, so the listing shows "?"
  // there.
  EXPECT_EQ(opened.at("/根目录/?rash"), "deleted-folder");
  EXPECT_EQ(opened.at("/根目录/?rash/?eep/?nner2.dat"), "deleted-file");

  const auto deleted = Listing(image, {"--scan", "deleted"});
  // Folders made by the scan stand at the top level, beside the fixed root folder /根目录 that holds
  // the volume's own tree.
  EXPECT_EQ(deleted.at("/零散目录"), "folder");
  EXPECT_EQ(deleted.at("/扩展目录"), "folder");
  int carved = 0;
  // The bool adds 0 or 1 per entry. The trailing slash in the prefix keeps the folder itself out
  // of the count.
  for (const auto& [path, type] : deleted) carved += path.starts_with("/扩展目录/") && type == "deleted-file";
  EXPECT_EQ(carved, 6);  // four pictures, two documents

  // An unknown scan name must end with status 2, and the message must name the accepted values.
  const ToolResult wrong = RunVellumar({"-i", image, "ls", "/", "--scan", "lost"});
  EXPECT_EQ(wrong.status, 2) << wrong.err;
  EXPECT_NE(wrong.err.find("--scan deleted, --scan formatted"), std::string::npos) << wrong.err;
}

TEST(FatCli, RecoverFollowsTheFatUnlessToldNot) {
  TempDir dir;
  const std::string image = FatImage(dir, "fat32-s1");
  const auto sha = ShaByContent();
  for (const bool noFat : {false, true}) {
    SCOPED_TRACE(noFat);
    // A new output folder for each pass, so files written by the first pass cannot satisfy the
    // checks of the second.
    TempDir out;
    std::vector<std::string> args{"-i", image, "recover", "/根目录/docs", "-o", out.path().string()};
    if (noFat) args.push_back("--no-fat");
    const ToolResult r = RunVellumar(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string docs = out.File("docs");
    for (const char* name : {"a.bin", "c.bin", "report.doc", "long name file.txt"}) {
      EXPECT_EQ(Sha256(docs + "/" + name), sha.at(name)) << name;
    }
    EXPECT_EQ(Sha256(docs + "/sub/big.bin"), sha.at("big.bin"));
    EXPECT_EQ(Sha256(docs + "/$heet.xls"), sha.at("sheet.xls"));  // deleted; its lost byte fixed to "$"
    // The digest must match exactly when the FAT is followed. With noFat false the right side is
    // true and the file must be intact; with noFat true it must differ, which proves the option
    // changes how clusters are chosen. The files checked above must come out the same either way.
    EXPECT_EQ(Sha256(docs + "/frag.bin") == sha.at("frag.bin"), !noFat);
  }
}

TEST(FatCli, RecoverCarvedFilesAfterTheDeletedScan) {
  TempDir dir;
  const std::string image = FatImage(dir, "fat32-s8");
  TempDir out;
  const ToolResult r =
      RunVellumar({"-i", image, "recover", "/扩展目录", "--scan", "deleted", "-o", out.path().string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // Carved files are matched by digest alone, so the test does not depend on the names the tool
  // gives them. Further files in the folder are tolerated.
  std::multiset<std::string> digests;
  for (const auto& f : std::filesystem::directory_iterator(out.File("扩展目录"))) digests.insert(Sha256(f.path()));
  const auto sha = ShaByContent();
  for (const char* name : {"photo.jpg", "camera.jpg", "lost.jpg", "report.doc", "sheet.xls"})
    EXPECT_TRUE(digests.count(sha.at(name))) << name;
}

TEST(FatCli, FormattedScanRecoversTheOldFolders) {
  TempDir dir;
  const std::string image = FatImage(dir, "fat32-formatted");
  const auto listed = Listing(image, {"--scan", "formatted"});
  std::string big;
  // The folder above "sub" is not assumed, so the file is found by the end of its path. If several
  // match, the last in path order is used.
  for (const auto& [path, type] : listed) {
    if (path.ends_with("/sub/big.bin")) big = path;
  }
  // Stops here, since the recover command below would otherwise get an empty path.
  ASSERT_FALSE(big.empty());
  TempDir out;
  // The path comes from the scan's listing, so the same scan is asked for again. A single
  // recovered file lands directly in the output folder, without its parents.
  const ToolResult r = RunVellumar({"-i", image, "recover", big, "--scan", "formatted", "-o", out.path().string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Sha256(out.File("big.bin")), ShaByContent().at("big.bin"));

  const ToolResult stats = RunVellumar({"-i", image, "stats", "/", "--scan", "formatted"});
  EXPECT_EQ(stats.status, 0) << stats.err;
  EXPECT_NE(stats.out.find("文件统计"), std::string::npos) << stats.out;
}

// Asking to ignore the FAT on a volume that has none must end with status 2, not be silently
// accepted.
TEST(FatCli, NoFatIsRefusedWhereThereIsNoFat) {
  const std::string image = SampleImage("sample.img");
  if (!std::filesystem::exists(image)) GTEST_SKIP() << "no sample image";
  TempDir out;
  const ToolResult r =
      RunVellumar({"-i", image, "--vol", "Partition2", "recover", "/", "--no-fat", "-o", out.path().string()});
  EXPECT_EQ(r.status, 2) << r.err;
}

}  // namespace
}  // namespace vellumar::test

namespace vellumar::test {
namespace {

TEST(FatCli, FatPartitionOfAPartitionedDiskRecoversWhole) {
  const std::string image = SampleImage("sample.img");
  if (!std::filesystem::exists(image)) GTEST_SKIP() << "no sample image";
  std::ifstream in(SampleImage("sample.json"));
  const nlohmann::json samples = nlohmann::json::parse(in);
  // Starts as JSON null, so the assertion after the loop can tell that no FAT32 volume was found.
  nlohmann::json volume;
  for (const auto& disk : samples["disks"]) {
    if (disk["image"] != "sample.img") continue;
    for (const auto& v : disk["volumes"]) {
      if (v["fs"] == "FAT32") volume = v;
    }
  }
  ASSERT_FALSE(volume.is_null());
  TempDir out;
  const ToolResult r =
      RunVellumar({"-i", image, "--vol", "Partition0", "recover", "/根目录", "-o", out.path().string()});
  EXPECT_EQ(r.status, 0) << r.err;
  int files = 0;
  for (const auto& e : volume["entries"]) {
    if (e["type"] != "file") continue;  // empty files (no first cluster) too
    ++files;
    // Manifest paths begin with "/", so they append directly to the root folder's name.
    EXPECT_EQ(Sha256(out.File("根目录") + e["path"].get<std::string>()), e["sha256"].get<std::string>()) << e["path"];
  }
  // Without this, a manifest that lists no files would let the test pass with nothing compared.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace vellumar::test

namespace vellumar::test {
namespace {

// The LVM2 fixture's volume lin (2 extents on lvm-a, 2 on lvm-b) made to carry a FAT16 by
// mkfs.vfat and mtools, its bytes laid onto the physical volumes where lvm2 put the extents.
TEST(FatCli, FatInsideAnLvmLogicalVolume) {
  if (!HaveTool("mkfs.vfat") || !HaveTool("mcopy")) GTEST_SKIP() << "dosfstools or mtools missing";
  TempDir dir;
  const std::vector<std::string> images = LvmFixtureImages(dir);
  const std::string fs = dir.File("lin.fat");
  // 4096 blocks of 1 KiB make 4 MiB, the size of four 1 MiB extents. One sector per cluster gives
  // nearly 8192 clusters, above the 4085 that FAT16 needs.
  ASSERT_EQ(RunTool({"mkfs.vfat", "-C", "-F", "16", "-s", "1", fs, "4096"}).status, 0);
  // At 3 MiB the file cannot fit in the 2 MiB held by either disk, so recovering it has to read
  // from both.
  std::string data(3 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
  const std::string file = dir.File("across.bin");
  // The temporary stream closes at the end of this statement, so the file is complete before mcopy
  // reads it.
  std::ofstream(file, std::ios::binary) << data;
  ASSERT_EQ(RunTool({"mcopy", "-i", fs, file, "::/across.bin"}).status, 0);
  const std::string bytes = ReadFile(fs);
  ASSERT_EQ(bytes.size(), 4u << 20);
  const std::size_t mib = 1 << 20;
  // lin: extents 0-1 on lvm-a (physical extents from sector 2048), 2-3 on lvm-b (its volume at
  // sector 2048 of the image, extents from sector 128 of the volume).
  WriteAt(images[0], 2048 * 512, bytes.substr(0, 2 * mib));
  // The second half starts at sector 2176 of the image, which is byte 1114112.
  WriteAt(images[1], (2048 + 128) * 512, bytes.substr(2 * mib, 2 * mib));
  std::vector<std::string> args;
  // Both images go into one run, because neither holds the whole logical volume.
  for (const std::string& image : images) args.insert(args.end(), {"-i", image});
  TempDir out;
  args.insert(args.end(), {"--vol", "lin", "recover", "/根目录/across.bin", "-o", out.path().string()});
  const ToolResult r = RunVellumar(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Sha256(out.File("across.bin")), Sha256(file));
}

}  // namespace
}  // namespace vellumar::test

namespace vellumar::test {
namespace {

// One FAT16 made by mkfs.vfat and mtools laid into a spanned, a striped and a RAID-5 dynamic
// volume of three hand-built dynamic disks: each lists and recovers like a partition, the
// RAID-5 one also with a disk missing.
TEST(FatCli, FatInsideDynamicVolumes) {
  if (!HaveTool("mkfs.vfat") || !HaveTool("mcopy")) GTEST_SKIP() << "dosfstools or mtools missing";
  TempDir dir;
  const std::string fs = dir.File("dyn.fat");
  ASSERT_EQ(RunTool({"mkfs.vfat", "-C", "-F", "16", "-s", "1", fs, "8192"}).status, 0);
  // The 5 MiB file is larger than the 4 MiB piece of the spanned volume on each disk, so it must
  // cross from one to the other.
  std::string data(5 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 40503u) >> 9);
  const std::string file = dir.File("big.bin");
  std::ofstream(file, std::ios::binary) << data;
  ASSERT_EQ(RunTool({"mcopy", "-i", fs, file, "::/big.bin"}).status, 0);
  const std::string bytes = ReadFile(fs);

  constexpr uint64_t kUnit = 128;
  LdmImageBuilder builder(3);
  builder.diskSectors = 40960;
  // Each extent gives disk, start and length. All three volumes must hold the 16384 sectors of the
  // 8 MiB file system: Span has 2 × 8192, Stripe 3 × 5504 = 16512 (43 units of 128 per disk), and
  // Raid 2 × 8192 after parity. Extents on one disk must not overlap: on disk 0 they start at 0,
  // 8192 and 13696, and the last ends at 21888, within the 40960 sectors.
  builder.volumes = {
      {"Span", 2, 0, {{0, 0, 8192}, {1, 0, 8192}}, ""},
      {"Stripe", 1, kUnit, {{0, 8192, 5504}, {1, 8192, 5504}, {2, 0, 5504}}, ""},
      {"Raid", 3, kUnit, {{0, 13696, 8192}, {1, 13696, 8192}, {2, 5504, 8192}}, ""},
  };
  auto images = builder.Build();
  // Lays the same file system bytes into every volume. This must come after Build, which makes the
  // images, and before they are written out.
  for (const LdmVolumeDesc& v : builder.volumes) builder.Lay(images, v, bytes, kUnit);
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < images.size(); ++i) {
    paths.push_back(dir.File("disk" + std::to_string(i) + ".img"));
    std::ofstream(paths.back(), std::ios::binary)
        .write(reinterpret_cast<const char*>(images[i].data()), static_cast<std::streamsize>(images[i].size()));
  }
  // One run of the tool: the volume to open and the indexes of the disks handed over. The case {1,
  // 2} leaves out disk 0, so its share of the RAID-5 data has to be rebuilt from the other two.
  struct Case {
    const char* volume;
    std::vector<int> disks;
  };
  // The disk list names a dynamic volume by its volume record and its number ("Span-01").
  for (const Case& c : {Case{"Span-01", {0, 1, 2}}, Case{"Stripe-01", {0, 1, 2}}, Case{"Raid-01", {0, 1, 2}},
                        Case{"Raid-01", {1, 2}}}) {
    SCOPED_TRACE(std::string(c.volume) + " from " + std::to_string(c.disks.size()) + " disks");
    std::vector<std::string> args;
    for (const int d : c.disks) args.insert(args.end(), {"-i", paths[d]});
    TempDir out;
    args.insert(args.end(), {"--vol", c.volume, "recover", "/根目录/big.bin", "-o", out.path().string()});
    const ToolResult r = RunVellumar(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Sha256(out.File("big.bin")), Sha256(file));
  }
}

}  // namespace
}  // namespace vellumar::test
