// The command line over the sample disk (FAT32, XFS and NTFS volumes made by the real tools)
// served by bad_sector_fuse with the faults of a failing disk: unreadable sectors, partial
// transfers with slow reads, a disk that vanishes halfway. disks, ls -r, recover, image,
// freespace and search end with a status of their own; recover lists every file holding
// unreadable bytes and writes every other one SHA-256-equal to the original; image lists each
// unreadable sector once. Needs root and FUSE; skipped without them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "support/damaged_file.h"

namespace vellumar::test {
namespace {

namespace fs = std::filesystem;

// One 4 KiB region in every MiB of the disk, clear of the partition tables and boot sectors
// (which lie on MiB boundaries): every file of a MiB or more has some of its bytes there.
std::set<uint64_t> EveryMiB(uint64_t diskSectors) {
  std::set<uint64_t> sectors;
  for (uint64_t at = 1000; at + 8 <= diskSectors; at += 2048) {
    for (uint64_t s = at; s < at + 8; ++s) sectors.insert(s);
  }
  return sectors;
}

struct Volume {
  std::string vol;  // DISK:INDEX
  std::string fs;
  std::map<std::string, std::string> sha256;  // file path → SHA-256
};

std::vector<Volume> SampleVolumes(const std::string& image) {
  std::ifstream in(SampleImage("sample.json"));
  const nlohmann::json manifest = nlohmann::json::parse(in);
  const nlohmann::json disks = DisksJson({image});
  std::vector<Volume> out;
  for (const auto& v : manifest["disks"][0]["volumes"]) {
    Volume volume;
    volume.fs = v["fs"];
    for (const auto& p : disks["disks"][0]["partitions"]) {
      if (p["startSector"] == v["startSector"]) volume.vol = "0:" + std::to_string(p["index"].get<int>());
    }
    for (const auto& e : v["entries"]) {
      if (e["type"] == "file") volume.sha256[e["path"]] = e["sha256"];
    }
    out.push_back(volume);
  }
  return out;
}

// recover / of a volume into dir: the damaged files by their path in the volume; every file
// written and not listed is the original. A source whose volume is gone fails with a line.
std::map<std::string, uint64_t> RecoverChecked(const std::string& source, const Volume& volume, const fs::path& dir) {
  const ToolResult r = RunVellumar({"-i", source, "--vol", volume.vol, "recover", "/", "-o", dir.string(), "--json"});
  EXPECT_TRUE(r.status == 0 || r.status == 1) << volume.fs << ": " << r.status << " " << r.err;
  const nlohmann::json result = nlohmann::json::parse(r.out, nullptr, false);
  std::map<std::string, uint64_t> damaged;
  // FAT volumes are written into their fixed root folder.
  const fs::path base = fs::exists(dir / "根目录") ? dir / "根目录" : dir;
  if (result.is_discarded()) {  // only a failure of its own: the volume is not there at all
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_FALSE(r.err.empty());
    return damaged;
  }
  for (const auto& d : result["damaged"]) {
    const std::string path = "/" + fs::relative(d["path"].get<std::string>(), base).string();
    EXPECT_TRUE(damaged.emplace(path, d["unreadableBytes"].get<uint64_t>()).second) << path << " listed twice";
    EXPECT_GT(d["unreadableBytes"].get<uint64_t>(), 0u) << path;
  }
  for (const auto& [path, sha] : volume.sha256) {
    const fs::path written = base / path.substr(1);
    if (damaged.contains(path) || !fs::exists(written)) continue;
    EXPECT_EQ(Sha256(written.string()), sha) << volume.fs << " " << path << " written whole but differs";
  }
  return damaged;
}

// Every command over source ends with 0 or 1.
void EveryCommandEnds(const std::string& source, const std::vector<Volume>& volumes, const TempDir& dir) {
  const auto ends = [](const ToolResult& r, const std::string& what) {
    EXPECT_TRUE(r.status == 0 || r.status == 1) << what << ": " << r.status << " " << r.err;
  };
  ends(RunVellumar({"-i", source, "disks", "--json"}), "disks");
  ends(RunVellumar({"-i", source, "search", "--sectors", "--json"}), "search");
  ends(RunVellumar({"-i", source, "image", "0", "-o", dir.File("again.img"), "--json"}), "image");
  for (const Volume& v : volumes) {
    if (v.vol.empty()) continue;
    ends(RunVellumar({"-i", source, "--vol", v.vol, "ls", "/", "-r"}), v.fs + " ls");
    if (v.fs != "SGI XFS")
      ends(RunVellumar({"-i", source, "--vol", v.vol, "freespace", "-o", dir.File(v.fs + ".free")}),
           v.fs + " freespace");
  }
}

class FaultySourceCli : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = SampleImage("sample.img");
    ASSERT_TRUE(fs::exists(image_));
    volumes_ = SampleVolumes(image_);
    ASSERT_EQ(volumes_.size(), 3u);
    for (const Volume& v : volumes_) ASSERT_FALSE(v.vol.empty()) << v.fs;
  }
  std::string image_;
  std::vector<Volume> volumes_;
};

TEST_F(FaultySourceCli, UnreadableSectorsAreListedOnceAndTheRestIsRecovered) {
  TempDir dir;
  const std::set<uint64_t> bad = EveryMiB(fs::file_size(image_) / 512);
  const DamagedFile damaged(dir, image_, bad);
  if (!damaged.mounted()) GTEST_SKIP() << "needs root, /dev/fuse and bad_sector_fuse";
  const nlohmann::json listed = DisksJson({damaged.path()});
  ASSERT_EQ(listed["disks"][0]["partitions"].size(), DisksJson({image_})["disks"][0]["partitions"].size());
  uint64_t damagedFiles = 0;
  for (const Volume& v : volumes_) {
    SCOPED_TRACE(v.fs);
    const auto files = RecoverChecked(damaged.path(), v, dir.path() / v.vol.substr(2));
    damagedFiles += files.size();
    for (const auto& [path, sha] : v.sha256) {
      (void)sha;
      if (path == "/data/random.bin") {
        ASSERT_TRUE(files.contains(path)) << "a MiB file over a bad region is not listed damaged";
        EXPECT_LE(files.at(path), 8192u) << "more lost than the region it lies on";
      }
    }
  }
  EXPECT_GT(damagedFiles, 0u);
  const ToolResult image = RunVellumar({"-i", damaged.path(), "image", "0", "-o", dir.File("copy.img"), "--json"});
  EXPECT_EQ(image.status, 1) << image.err;
  const nlohmann::json copy = nlohmann::json::parse(image.out, nullptr, false);
  ASSERT_FALSE(copy.is_discarded()) << image.out;
  std::vector<uint64_t> unreadable = copy["unreadable"];
  EXPECT_EQ(std::set<uint64_t>(unreadable.begin(), unreadable.end()), bad);
  EXPECT_EQ(unreadable.size(), bad.size()) << "a sector listed more than once";
  EveryCommandEnds(damaged.path(), volumes_, dir);
}

TEST_F(FaultySourceCli, PartialSlowTransfersLoseNothing) {
  TempDir dir;
  const std::set<uint64_t> cuts = EveryMiB(fs::file_size(image_) / 512);
  const DamagedFile damaged(dir, image_, {}, {"--short=" + SectorList(cuts), "--delay-us=20"});
  if (!damaged.mounted()) GTEST_SKIP() << "needs root, /dev/fuse and bad_sector_fuse";
  for (const Volume& v : volumes_) {
    SCOPED_TRACE(v.fs);
    EXPECT_TRUE(RecoverChecked(damaged.path(), v, dir.path() / v.vol.substr(2)).empty());
    const fs::path written = dir.path() / v.vol.substr(2);
    const fs::path base = fs::exists(written / "根目录") ? written / "根目录" : written;
    for (const auto& [path, sha] : v.sha256) EXPECT_TRUE(fs::exists(base / path.substr(1))) << path;
  }
  const ToolResult image = RunVellumar({"-i", damaged.path(), "image", "0", "-o", dir.File("copy.img")});
  EXPECT_EQ(image.status, 0) << image.err;
  EXPECT_EQ(Sha256(dir.File("copy.img")), Sha256(image_));
}

TEST_F(FaultySourceCli, AVanishingDiskEndsEveryCommand) {
  for (const char* after : {"20", "400"}) {
    SCOPED_TRACE(after);
    TempDir dir;
    const DamagedFile damaged(dir, image_, {}, {std::string("--vanish-after=") + after});
    if (!damaged.mounted()) GTEST_SKIP() << "needs root, /dev/fuse and bad_sector_fuse";
    for (const Volume& v : volumes_) RecoverChecked(damaged.path(), v, dir.path() / v.vol.substr(2));
    EveryCommandEnds(damaged.path(), volumes_, dir);
  }
}

}  // namespace
}  // namespace vellumar::test
