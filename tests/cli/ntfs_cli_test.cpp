// `vellumar ls`, `recover` and `stats` on the mkntfs/ntfs-3g volumes, opened through the MFT and
// swept with --scan mft: the manifest's tree, every file byte-exact, the manifest's totals; a
// partition of an MBR disk named NTFS with its label; dynamic-disk and LVM2 volumes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "cli/cli_run.h"
#include "ntfs/ntfs_fixture.h"
#include "partition/ldm_image.h"

namespace vellumar::test {
namespace {

constexpr const char* kRoot = "/根目录/";

struct Unpacked {
  TempDir dir;
  std::string image;
  explicit Unpacked(const std::string& name, const std::vector<std::byte>& prefix = {}) : image(dir.File(name)) {
    const auto& bytes = NtfsImage(name);
    MakeSparseFile(image, 0);
    WriteAt(image, 0, std::string(reinterpret_cast<const char*>(prefix.data()), prefix.size()));
    WriteAt(image, prefix.size(), std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // The volume as a region over the whole image: a bare NTFS volume has no partition entry.
  std::vector<std::string> Args(const std::string& name, std::vector<std::string> command) const {
    std::vector<std::string> args{"-i", image, "--region",
                                  "0:" + std::to_string(NtfsImage(name).size() / 512) + ":ntfs"};
    args.insert(args.end(), command.begin(), command.end());
    return args;
  }
};

std::vector<std::string> WithScan(std::vector<std::string> command, const std::string& scan) {
  if (!scan.empty()) {
    command.push_back("--scan");
    command.push_back(scan);
  }
  return command;
}

using Case = std::tuple<const char*, const char*>;  // fixture, scan
class NtfsCli : public testing::TestWithParam<Case> {};

TEST_P(NtfsCli, ListsTheManifestTree) {
  const auto [fixture, scan] = GetParam();
  Unpacked u(fixture);
  const ToolResult r = RunVellumar(u.Args(fixture, WithScan({"ls", "/", "-r", "--json"}, scan)));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto doc = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.out;
  std::map<std::string, nlohmann::json> byPath;
  for (const auto& e : doc["entries"]) byPath[e["path"].get<std::string>()] = e;
  for (const ManifestEntry& m : NtfsManifest(fixture)) {
    SCOPED_TRACE(m.path);
    const auto it = byPath.find(kRoot + m.path);
    ASSERT_NE(it, byPath.end());
    EXPECT_EQ(it->second["type"], m.deleted ? "deleted-file" : "file");
    EXPECT_EQ(it->second["size"].get<uint64_t>(), m.size);
  }
  EXPECT_EQ(byPath.count("/零散目录"), 1u);
  EXPECT_EQ(byPath.count("/扩展目录"), 1u);
}

TEST_P(NtfsCli, RecoversEveryFileByteExact) {
  const auto [fixture, scan] = GetParam();
  Unpacked u(fixture);
  TempDir out;
  const ToolResult r = RunVellumar(u.Args(fixture, WithScan({"recover", "/根目录", "-o", out.path().string()}, scan)));
  ASSERT_EQ(r.status, 0) << r.err;
  for (const ManifestEntry& m : NtfsManifest(fixture)) {
    EXPECT_EQ(Sha256(out.File("根目录/" + m.path)), m.sha256) << m.path;
  }
}

TEST_P(NtfsCli, StatsAreTheManifestsTotals) {
  const auto [fixture, scan] = GetParam();
  Unpacked u(fixture);
  const ToolResult r = RunVellumar(u.Args(fixture, WithScan({"stats", "/根目录", "--json"}, scan)));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto doc = nlohmann::json::parse(r.out, nullptr, false);
  uint64_t bytes = 0;
  const auto manifest = NtfsManifest(fixture);
  for (const ManifestEntry& m : manifest) bytes += m.size;
  EXPECT_EQ(doc.value("files", 0ULL), manifest.size());
  EXPECT_EQ(doc.value("bytes", 0ULL), bytes);
}

INSTANTIATE_TEST_SUITE_P(Volumes, NtfsCli,
                         testing::Combine(testing::ValuesIn(kNtfsFixtures), testing::Values("", "mft")),
                         [](const auto& info) {
                           std::string name = std::get<0>(info.param);
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name + (std::string(std::get<1>(info.param)).empty() ? "_open" : "_mft");
                         });

TEST(NtfsCliScans, OnlyTheMftScanIsOffered) {
  Unpacked u("ntfs-1k");
  const ToolResult r = RunVellumar(u.Args("ntfs-1k", {"ls", "/", "--scan", "lost"}));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--scan mft"), std::string::npos) << r.err;
}

// An MBR disk with the volume as partition 0 (type 7, from sector 2048, hidden sectors set as a
// partitioning tool writes them): listed as NTFS with the label mkntfs gave it, and opened.
TEST(NtfsCliScans, APartitionOfAnMbrDisk) {
  const uint64_t start = 2048;
  std::vector<std::byte> mbr(start * 512);
  const uint64_t sectors = NtfsImage("ntfs-4k").size() / 512;
  mbr[446 + 4] = std::byte{0x07};
  for (int i = 0; i < 4; ++i) {
    mbr[446 + 8 + i] = static_cast<std::byte>((start >> (8 * i)) & 0xFF);
    mbr[446 + 12 + i] = static_cast<std::byte>((sectors >> (8 * i)) & 0xFF);
  }
  mbr[510] = std::byte{0x55};
  mbr[511] = std::byte{0xAA};
  Unpacked u("ntfs-4k", mbr);
  const uint32_t hidden = start;
  WriteAt(u.image, start * 512 + 28, std::string(reinterpret_cast<const char*>(&hidden), 4));
  const nlohmann::json disks = DisksJson({u.image});
  const auto& part = disks["disks"][0]["partitions"][0];
  EXPECT_EQ(part["fs"], "NTFS");
  EXPECT_EQ(part["label"], "ntfs-4k");
  const ToolResult r = RunVellumar({"-i", u.image, "ls", "/根目录/docs"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("fragmented.log"), std::string::npos) << r.out;
}

// The volume in a dynamic-disk group, spanned over two disks and RAID-5 over three: both listed
// as NTFS, and recovered byte-exact, the RAID-5 one also with a disk missing.
TEST(NtfsCliScans, DynamicDiskVolumesSpannedAndRaid5) {
  const std::string fixture = "ntfs-1k";
  std::vector<std::byte> volume = NtfsImage(fixture);
  const uint32_t hidden = 63;  // as Windows writes it for a dynamic volume
  std::memcpy(volume.data() + 28, &hidden, 4);
  const std::string bytes(reinterpret_cast<const char*>(volume.data()), volume.size());
  LdmImageBuilder builder(3);
  builder.diskSectors = 40960;
  builder.volumes = {
      {"Span", 2, 0, {{0, 0, 20480}, {1, 0, 12288}}, ""},
      {"Raid", 3, 128, {{0, 20480, 16384}, {1, 12288, 16384}, {2, 0, 16384}}, ""},
  };
  auto images = builder.Build();
  for (const LdmVolumeDesc& v : builder.volumes) builder.Lay(images, v, bytes, 128);
  TempDir dir;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < images.size(); ++i) {
    paths.push_back(dir.File("dyn" + std::to_string(i) + ".img"));
    MakeSparseFile(paths.back(), 0);
    WriteAt(paths.back(), 0, std::string(reinterpret_cast<const char*>(images[i].data()), images[i].size()));
  }
  const nlohmann::json doc = DisksJson(paths);
  int ntfsVolumes = 0;
  for (const auto& d : doc["disks"]) {
    for (const auto& p : d["partitions"]) ntfsVolumes += p["fs"] == "NTFS";
  }
  EXPECT_EQ(ntfsVolumes, 2) << doc.dump();
  const std::vector<std::vector<std::string>> sets = {{"Span-01", paths[0], paths[1], paths[2]},
                                                      {"Raid-01", paths[0], paths[1], paths[2]},
                                                      {"Raid-01", paths[0], paths[2]}};
  for (const auto& set : sets) {
    SCOPED_TRACE(set[0] + " over " + std::to_string(set.size() - 1) + " disks");
    std::vector<std::string> args;
    for (std::size_t i = 1; i < set.size(); ++i) args.insert(args.end(), {"-i", set[i]});
    TempDir out;
    args.insert(args.end(), {"--vol", set[0], "recover", "/根目录", "-o", out.path().string()});
    const ToolResult r = RunVellumar(args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const ManifestEntry& m : NtfsManifest(fixture))
      EXPECT_EQ(Sha256(out.File("根目录/" + m.path)), m.sha256) << m.path;
  }
}

// NTFS in an LVM2 logical volume of two segments (tests/fixtures/make-ntfs-lvm-fixture.sh):
// the group lists win as NTFS with its size from lvm2's report, and win opens by its name,
// through the MFT and swept, with every file recovered byte-exact, the deleted one included
// and the 8 MB one that crosses from the first segment into the second.
TEST(NtfsCliScans, NtfsInsideAnLvmLogicalVolume) {
  const std::string fixture = "ntfs-lvm";
  TempDir dir;
  const std::string image = dir.File(fixture + ".img");
  const auto& bytes = NtfsImage(fixture);
  MakeSparseFile(image, 0);
  WriteAt(image, 0, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  const nlohmann::json layout = nlohmann::json::parse(ReadFile(NtfsFixturePath(fixture, ".json")));
  ASSERT_EQ(Sha256(image), layout["sha256"]["ntfs-lvm.img"]);
  uint64_t winExtents = 0;
  for (const auto& lv : layout["lvs"]) {
    if (lv["lv_name"] == "win") winExtents += std::stoull(lv["seg_size_pe"].get<std::string>());
  }
  const nlohmann::json doc = DisksJson({image});
  const nlohmann::json* win = nullptr;
  for (const auto& d : doc["disks"]) {
    if (d["kind"] != "lvm-group") continue;
    for (const auto& lv : d["logicalVolumes"]) {
      if (lv["name"] == "win") win = &lv;
    }
  }
  ASSERT_NE(win, nullptr) << doc.dump();
  EXPECT_EQ((*win)["fs"], "NTFS");
  EXPECT_EQ((*win)["sizeSectors"].get<uint64_t>(), winExtents * 2048);  // extents of 1 MiB
  for (const std::string scan : {"", "mft"}) {
    SCOPED_TRACE(scan.empty() ? "through the MFT" : "swept");
    const ToolResult listed = RunVellumar(WithScan({"-i", image, "--vol", "win", "ls", "/", "-r", "--json"}, scan));
    ASSERT_EQ(listed.status, 0) << listed.err;
    const auto tree = nlohmann::json::parse(listed.out, nullptr, false);
    ASSERT_FALSE(tree.is_discarded()) << listed.out;
    std::map<std::string, nlohmann::json> byPath;
    for (const auto& e : tree["entries"]) byPath[e["path"].get<std::string>()] = e;
    TempDir out;
    const ToolResult r =
        RunVellumar(WithScan({"-i", image, "--vol", "win", "recover", "/根目录", "-o", out.path().string()}, scan));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const ManifestEntry& m : NtfsManifest(fixture)) {
      SCOPED_TRACE(m.path);
      const auto it = byPath.find(kRoot + m.path);
      ASSERT_NE(it, byPath.end());
      EXPECT_EQ(it->second["type"], m.deleted ? "deleted-file" : "file");
      EXPECT_EQ(it->second["size"].get<uint64_t>(), m.size);
      EXPECT_EQ(Sha256(out.File("根目录/" + m.path)), m.sha256);
    }
  }
}

}  // namespace
}  // namespace vellumar::test
