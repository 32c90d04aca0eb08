// `vellumar disks` on the sample images, checked against sfdisk and blkid; LVM2 and
// dynamic-disk groups; broken inputs; exit codes of the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "cli/cli_run.h"
#include "partition/ldm_image.h"
#include "support/temp_dir.h"
#include "xfs/xfs_test_image.h"

namespace vellumar::test {
namespace {

// blkid's view of the volume at a byte offset: TYPE, LABEL, VERSION, ….
std::map<std::string, std::string> Blkid(const std::string& image, uint64_t offset) {
  const ToolResult r = RunTool({"blkid", "-p", "-o", "export", "-O", std::to_string(offset), image});
  std::map<std::string, std::string> fields;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

// The disk list's file-system text for what blkid found.
std::string FsTextOf(const std::map<std::string, std::string>& blkid) {
  const std::string type = blkid.count("TYPE") ? blkid.at("TYPE") : "";
  if (type == "vfat") return blkid.at("VERSION");  // FAT16, FAT32
  if (type == "xfs") return "SGI XFS";
  if (type == "ntfs") return "NTFS";
  if (type == "LVM2_member") return "LVM";
  return type;
}

class DisksOnSample : public ::testing::TestWithParam<const char*> {};

TEST_P(DisksOnSample, AgreesWithSfdiskAndBlkid) {
  const std::string image = SampleImage(GetParam());
  const nlohmann::json doc = DisksJson({image});
  ASSERT_FALSE(doc.is_discarded());
  ASSERT_EQ(doc["disks"].size(), 1u);
  const auto& disk = doc["disks"][0];
  EXPECT_EQ(disk["index"], 0);
  EXPECT_EQ(disk["name"], GetParam());
  EXPECT_EQ(disk["path"], image);
  EXPECT_EQ(disk["kind"], "image");
  EXPECT_EQ(disk["sizeBytes"].get<uint64_t>(), std::filesystem::file_size(image));
  EXPECT_EQ(disk["sectorSize"], 512);
  EXPECT_TRUE(disk["logicalVolumes"].empty());

  const ToolResult sf = RunTool({"sfdisk", "--json", image});
  ASSERT_EQ(sf.status, 0) << sf.err;
  const auto table = nlohmann::json::parse(sf.out)["partitiontable"];
  const bool gpt = table["label"] == "gpt";
  std::vector<nlohmann::json> expected;
  for (const auto& p : table["partitions"])
    if (gpt || (p["type"] != "5" && p["type"] != "f" && p["type"] != "85")) expected.push_back(p);
  ASSERT_EQ(disk["partitions"].size(), expected.size());
  ASSERT_EQ(expected.size(), 3u);

  for (const auto& want : expected) {
    const uint64_t start = want["start"];
    const nlohmann::json* got = nullptr;
    for (const auto& p : disk["partitions"])
      if (p["startSector"] == start) got = &p;
    ASSERT_TRUE(got) << "no partition at " << start;
    EXPECT_EQ((*got)["sectorCount"], want["size"]);
    const auto blkid = Blkid(image, start * 512);
    EXPECT_EQ((*got)["fs"], FsTextOf(blkid)) << start;
    EXPECT_EQ((*got)["label"], blkid.at("LABEL")) << start;
    EXPECT_EQ((*got)["mount"], "");
    if (gpt) {
      const std::string name = (*got)["name"];
      EXPECT_EQ(name.rfind(want["name"].get<std::string>(), 0), 0u) << name;
    } else {
      EXPECT_EQ((*got)["typeByte"], std::stoi(want["type"].get<std::string>(), nullptr, 16));
    }
  }
}

// The rows of a plain table, cut into cells at the columns of its header line (ASCII text).
std::vector<std::map<std::string, std::string>> TableRows(const std::string& out) {
  std::istringstream lines(out);
  std::vector<std::pair<std::string, std::size_t>> columns;
  std::vector<std::map<std::string, std::string>> rows;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  #  ", 0) == 0) {
      columns.clear();
      std::istringstream names(line);
      std::size_t from = 0;
      for (std::string name; names >> name;) {
        from = line.find(name, from);
        columns.push_back({name, from});
        from += name.size();
      }
    } else if (!columns.empty() && line.size() > 2 && line[0] == ' ' &&
               std::isdigit(static_cast<unsigned char>(line[2]))) {
      std::map<std::string, std::string> row;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::size_t a = columns[c].second;
        const std::size_t b = c + 1 < columns.size() ? columns[c + 1].second : std::string::npos;
        std::string cell = a < line.size() ? line.substr(a, b == std::string::npos ? b : b - a) : "";
        while (!cell.empty() && cell.back() == ' ') cell.pop_back();
        row[columns[c].first] = cell;
      }
      rows.push_back(row);
    }
  }
  return rows;
}

// Every partition of the JSON listing is a row of the plain table with the same cells.
TEST_P(DisksOnSample, PlainTableShowsTheSameRows) {
  const std::string image = SampleImage(GetParam());
  const nlohmann::json doc = DisksJson({image});
  const ToolResult r = RunVellumar({"disks", "-i", image});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind(std::string("Disk 0: ") + GetParam() + " (image)", 0), 0u) << r.out;
  const auto rows = TableRows(r.out);
  const auto& parts = doc["disks"][0]["partitions"];
  ASSERT_EQ(rows.size(), parts.size()) << r.out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& p = parts[i];
    const auto& row = rows[i];
    EXPECT_EQ(row.at("#"), std::to_string(p["index"].get<int>()));
    EXPECT_EQ(row.at("Name"), p["name"]);
    EXPECT_EQ(row.at("FS"), p["fs"]);
    EXPECT_EQ(row.at("Label"), p["label"]);
    EXPECT_EQ(row.at("Start"), std::to_string(p["startSector"].get<uint64_t>()));
    EXPECT_EQ(row.at("Sectors"), std::to_string(p["sectorCount"].get<uint64_t>()));
    EXPECT_EQ(row.at("Mount"), p["mount"]);
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, DisksOnSample, ::testing::Values("sample.img", "sample-gpt.img"),
                         [](const auto& info) {
                           return std::string(info.param).find("gpt") != std::string::npos ? "gpt" : "mbr";
                         });

TEST(Disks, ImagesAreListedInTheOrderGiven) {
  const nlohmann::json doc = DisksJson({SampleImage("sample-gpt.img"), SampleImage("sample.img")});
  ASSERT_EQ(doc["disks"].size(), 2u);
  EXPECT_EQ(doc["disks"][0]["name"], "sample-gpt.img");
  EXPECT_EQ(doc["disks"][1]["name"], "sample.img");
  EXPECT_EQ(doc["disks"][1]["index"], 1);
}

TEST(Disks, RegionsAreListedOnTheFirstDisk) {
  const nlohmann::json doc = DisksJson({SampleImage("sample.img"), SampleImage("sample-gpt.img")},
                                       {"--region", "2048:73728", "--region", "77824:53248:xfs", "--region", "100:10"});
  const auto& parts = doc["disks"][0]["partitions"];
  ASSERT_EQ(parts.size(), 6u);
  EXPECT_EQ(parts[3]["name"], "Region 0 on sample.img");
  EXPECT_EQ(parts[3]["fs"], "FAT32");  // the boot sector decides
  EXPECT_EQ(parts[3]["sectorCount"], 73728);
  EXPECT_EQ(parts[4]["name"], "Region 1 on sample.img");
  EXPECT_EQ(parts[4]["fs"], "SGI XFS");
  EXPECT_EQ(parts[5]["name"], "Region 2 on sample.img");
  EXPECT_EQ(parts[5]["fs"], "");  // nothing recognised: listed all the same
  EXPECT_EQ(doc["disks"][1]["partitions"].size(), 3u);
}

// An LVM2 group over three images, as lvm2's own report (the fixture manifest) has it.
TEST(Disks, ListsLvmGroupsWithTheirLogicalVolumes) {
  TempDir dir;
  const std::vector<std::string> images = LvmFixtureImages(dir);
  const nlohmann::json manifest = LvmFixtureManifest();
  std::map<std::string, uint64_t> want;
  // lvs -a shows the hidden parts of a volume (mirror images, their metadata) in brackets.
  for (const auto& lv : manifest["lvs"])
    if (lv["lv_name"].get<std::string>().rfind('[', 0) != 0)
      want[lv["lv_name"]] = std::stoull(lv["lv_size"].get<std::string>());

  const nlohmann::json doc = DisksJson(images);
  const nlohmann::json* group = nullptr;
  for (const auto& d : doc["disks"])
    if (d["kind"] == "lvm-group") group = &d;
  ASSERT_TRUE(group) << doc.dump();
  EXPECT_EQ((*group)["path"], manifest["vgs"][0]["vg_name"]);
  EXPECT_EQ((*group)["name"], manifest["vgs"][0]["vg_uuid"]);
  std::map<std::string, uint64_t> got;
  for (const auto& lv : (*group)["logicalVolumes"]) got[lv["name"]] = lv["sizeSectors"];
  EXPECT_EQ(got, want);
  for (const auto& lv : (*group)["logicalVolumes"]) EXPECT_EQ(lv["fs"], lv["name"] == "xfs" ? "SGI XFS" : "");
  // A partition that is a physical volume shows "LVM" where blkid sees an LVM2 member.
  int physicalVolumePartitions = 0;
  for (const auto& d : doc["disks"]) {
    if (d["kind"] != "image") continue;
    for (const auto& p : d["partitions"]) {
      EXPECT_EQ(p["fs"], FsTextOf(Blkid(d["path"], p["startSector"].get<uint64_t>() * 512))) << p.dump();
      physicalVolumePartitions += p["fs"] == "LVM";
    }
  }
  EXPECT_EQ(physicalVolumePartitions, 1);

  std::vector<std::string> args;
  for (const auto& image : images) args.insert(args.end(), {"-i", image});
  args.push_back("disks");
  const ToolResult plain = RunVellumar(args);
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const auto& [name, sectors] : want) {
    bool listed = false;
    for (const auto& row : TableRows(plain.out))
      listed |= row.at("Name") == name && row.at("Sectors") == std::to_string(sectors);
    EXPECT_TRUE(listed) << name << "\n" << plain.out;
  }

  // The XFS in a logical volume opens by the volume's name, with the images in any order;
  // without the image of its first segment there is no file system to open.
  const ToolResult opened =
      RunVellumar({"-i", images[2], "-i", images[0], "-i", images[1], "--vol", "xfs", "ls", "/", "--json"});
  EXPECT_EQ(opened.status, 0) << opened.err;
  EXPECT_EQ(nlohmann::json::parse(opened.out, nullptr, false)["volume"], "xfs") << opened.out;
  const ToolResult partial = RunVellumar({"-i", images[1], "-i", images[2], "--vol", "xfs", "ls", "/"});
  EXPECT_EQ(partial.status, 1) << partial.out;

  // With the whole set nothing is missing; with lvm-a.img alone lvm2 misses the PVs of the
  // other two (the manifest's first subset), and each volume is marked by where it lies.
  EXPECT_EQ((*group)["missing"], nlohmann::json::array());
  for (const auto& lv : (*group)["logicalVolumes"]) EXPECT_FALSE(lv.contains("incomplete")) << lv.dump();
  const nlohmann::json& alone = manifest["subsets"][0];
  ASSERT_EQ(alone["images"], nlohmann::json::array({"lvm-a.img"}));
  const nlohmann::json one = DisksJson({images[0]});
  ASSERT_EQ(one["disks"][0]["kind"], "lvm-group") << one.dump();
  EXPECT_EQ(one["disks"][0]["missing"], nlohmann::json::array({"pv1", "pv2"}));
  std::map<std::string, std::string> marks;
  for (const auto& lv : one["disks"][0]["logicalVolumes"])
    marks[lv["name"]] = lv.value("incomplete", false) ? "incomplete" : lv.value("degraded", false) ? "degraded" : "";
  EXPECT_EQ(marks, (std::map<std::string, std::string>{{"far", "incomplete"},
                                                       {"lin", "incomplete"},
                                                       {"mir", "degraded"},
                                                       {"str", "incomplete"},
                                                       {"xfs", "incomplete"}}));
  const ToolResult onePlain = RunVellumar({"-i", images[0], "disks"});
  ASSERT_EQ(onePlain.status, 0) << onePlain.err;
  for (const auto& pv : alone["pvs"])
    EXPECT_EQ(onePlain.out.find("(PV UUID " + pv["pv_uuid"].get<std::string>()) != std::string::npos,
              pv["pv_missing"] == "missing")
        << onePlain.out;
  EXPECT_NE(onePlain.out.find("  lin: incomplete"), std::string::npos) << onePlain.out;
  EXPECT_NE(onePlain.out.find("  mir: degraded"), std::string::npos) << onePlain.out;
  // Opening an incomplete volume says so on stderr.
  const ToolResult incomplete = RunVellumar({"-i", images[0], "--vol", "xfs", "ls", "/"});
  EXPECT_EQ(incomplete.status, 0) << incomplete.err;
  EXPECT_NE(incomplete.err.find("volume xfs is incomplete"), std::string::npos) << incomplete.err;
  EXPECT_EQ(opened.err.find("incomplete"), std::string::npos) << opened.err;
}

// A whole-disk XFS of 320 MB whose superblock claims 2^36 blocks (xfs_db -x): listed at the
// size of its image with the claim told on stderr and marked incomplete; the scan for lost
// files ends at the end of the image (before the mend it swept zero-filled reads for days).
TEST(Disks, FileSystemClaimingMoreThanItsImageIsCutToIt) {
  if (!HaveTool("mkfs.xfs") || !HaveTool("xfs_db")) GTEST_SKIP() << "xfsprogs missing";
  TempDir dir;
  const std::string image =
      MakeXfsImage(dir, "claims", {{"hello.txt", 'f', "hello\n"}}, {"-L", "claims"}, 320ull << 20);
  ASSERT_EQ(RunTool({"xfs_db", "-x", "-c", "sb 0", "-c", "write -d dblocks 68719476736", image}).status, 0);
  const uint64_t imageSectors = std::filesystem::file_size(image) / 512;

  const ToolResult r = RunVellumar({"-i", image, "disks", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "vellumar: warning: Partition0 on " + image +
                       " reaches past the end of its device: " + std::to_string(uint64_t{1} << 39) +
                       " sectors claimed, " + std::to_string(imageSectors) + " readable\n");
  const auto doc = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.out;
  ASSERT_EQ(doc["disks"][0]["partitions"].size(), 1u);
  const auto& p = doc["disks"][0]["partitions"][0];
  EXPECT_EQ(p["fs"], "SGI XFS");
  EXPECT_EQ(p["label"], "claims");
  EXPECT_EQ(p["sectorCount"], imageSectors);
  EXPECT_EQ(p["incomplete"], true);
  const ToolResult plain = RunVellumar({"-i", image, "disks"});
  ASSERT_EQ(TableRows(plain.out).size(), 1u) << plain.out;
  EXPECT_EQ(TableRows(plain.out)[0].at("Size"), "0.3 GB");

  // A hang guard, not a timing: the sweep of 2^36 blocks would run for hours.
  const ToolResult lost =
      RunTool({"timeout", "120", VELLUMAR_CLI, "-i", image, "--quiet", "ls", "-r", "--scan", "lost", "/", "--json"});
  ASSERT_NE(lost.status, 124) << "the lost-file scan did not end";
  const auto listing = nlohmann::json::parse(lost.out, nullptr, false);
  ASSERT_FALSE(listing.is_discarded()) << lost.out << lost.err;
  bool found = false;
  for (const auto& e : listing["entries"]) found |= e["path"] == "/hello.txt";
  EXPECT_TRUE(found) << lost.out;
}

// A FAT32 (mkfs.vfat) with an ext4 superblock (mke2fs) in its reserved sectors: listed as
// the FAT32 with its label, and the second match told on stderr.
TEST(Disks, VolumeThatTwoProbesMatchIsTold) {
  TempDir dir;
  const std::string fat = dir.File("both.img"), ext = dir.File("ext.img");
  MakeSparseFile(fat, 33 << 20);
  MakeSparseFile(ext, 4 << 20);
  ASSERT_EQ(RunTool({"mkfs.vfat", "-F", "32", "-n", "BOTH", fat}).status, 0);
  ASSERT_EQ(RunTool({"mke2fs", "-q", "-F", "-t", "ext4", ext}).status, 0);
  WriteAt(fat, 1024, ReadFile(ext).substr(1024, 1024));
  const ToolResult r = RunVellumar({"-i", fat, "disks", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "vellumar: warning: Partition0 on " + fat + " is taken for FAT32 but looks like EXT4 too\n");
  const auto doc = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_EQ(doc["disks"][0]["partitions"].size(), 1u) << r.out;
  EXPECT_EQ(doc["disks"][0]["partitions"][0]["fs"], "FAT32");
  EXPECT_EQ(doc["disks"][0]["partitions"][0]["label"], "BOTH");
}

// The usual MBR install with LVM2 (tests/fixtures/make-lvm-logical-fixture.sh): a physical
// volume in a logical partition (type 8e in the extended chain) is found, and its ext4
// logical volume is listed with the file system and label blkid sees at its extents.
TEST(Disks, PhysicalVolumeInALogicalPartitionAndItsExt4Volume) {
  TempDir dir;
  const std::string image = LvmFixtureImages(dir, {"lvm-logical.img"})[0];
  const nlohmann::json manifest = LvmFixtureManifest("lvm-logical-manifest.json");
  ASSERT_EQ(Sha256(image), manifest["sha256"]["lvm-logical.img"]);
  const nlohmann::json& pv = manifest["pv"];
  const nlohmann::json& want = manifest["lv"];

  const nlohmann::json doc = DisksJson({image});
  ASSERT_FALSE(doc.is_discarded());
  const nlohmann::json *group = nullptr, *disk = nullptr;
  for (const auto& d : doc["disks"]) (d["kind"] == "lvm-group" ? group : disk) = &d;
  ASSERT_TRUE(group && disk) << doc.dump();
  EXPECT_EQ((*group)["path"], want["group"]);
  ASSERT_EQ((*group)["logicalVolumes"].size(), 1u);
  const auto& lv = (*group)["logicalVolumes"][0];
  EXPECT_EQ(lv["name"], want["name"]);
  EXPECT_EQ(lv["sizeSectors"], want["sizeSectors"]);
  const auto blkid = Blkid(image, want["startSector"].get<uint64_t>() * 512);
  EXPECT_EQ(blkid.at("TYPE"), "ext4");
  EXPECT_EQ(lv["fs"], want["fs"]);
  EXPECT_EQ(lv["label"], blkid.at("LABEL"));
  EXPECT_EQ(lv["label"], want["label"]);

  const auto& parts = (*disk)["partitions"];
  ASSERT_EQ(parts.size(), 2u) << parts.dump();
  EXPECT_EQ(parts[0]["fs"], "EXT4");
  EXPECT_EQ(parts[0]["label"], "boot");
  EXPECT_EQ(parts[1]["startSector"], pv["startSector"]);
  EXPECT_EQ(parts[1]["sectorCount"], pv["sectorCount"]);
  EXPECT_EQ(parts[1]["typeByte"], 0x8e);
  EXPECT_EQ(parts[1]["fs"], FsTextOf(Blkid(image, pv["startSector"].get<uint64_t>() * 512)));
  EXPECT_EQ(parts[1]["fs"], "LVM");

  const ToolResult plain = RunVellumar({"-i", image, "disks"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  bool listed = false;
  for (const auto& row : TableRows(plain.out))
    listed |= row.at("Name") == "home" && row.at("FS") == "EXT4" && row.at("Label") == "homedata";
  EXPECT_TRUE(listed) << plain.out;
}

// A dynamic-disk group over three hand-built images with an XFS volume (mkfs.xfs with a
// protofile) in a spanned and in a RAID-5 volume: listed once whatever the order of -i, each
// volume chosen by name, and the RAID-5 one recovered byte-exact with a disk left out.
TEST(Disks, ListsDynamicDiskGroupsAndOpensTheirVolumesByName) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  std::string data(300000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 5);
  const std::vector<TreeItem> items = {{"docs", 'd', ""}, {"docs/data.bin", 'f', data}, {"hello.txt", 'f', "hello\n"}};
  const std::string fs = MakeXfsImage(dir, "dyn", items, {"-L", "dynxfs"}, 16ull << 20);

  LdmImageBuilder builder(3);
  builder.diskSectors = 40960;
  builder.dataStarts = {63, 2048, 1000};
  builder.volumes = {
      {"Span", 2, 0, {{0, 0, 20480}, {1, 0, 12288}}, ""},
      {"Raid", 3, 128, {{0, 20480, 16384}, {1, 12288, 16384}, {2, 0, 16384}}, ""},
  };
  auto images = builder.Build();
  for (const LdmVolumeDesc& v : builder.volumes) builder.Lay(images, v, ReadFile(fs), 128);
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < images.size(); ++i) {
    paths.push_back(dir.File("dyn" + std::to_string(i) + ".img"));
    std::ofstream(paths.back(), std::ios::binary)
        .write(reinterpret_cast<const char*>(images[i].data()), static_cast<std::streamsize>(images[i].size()));
  }

  const nlohmann::json doc = DisksJson({paths[2], paths[0], paths[1]});
  ASSERT_FALSE(doc.is_discarded());
  std::vector<const nlohmann::json*> groups;
  for (const auto& d : doc["disks"]) {
    if (d["kind"] == "ldm-group")
      groups.push_back(&d);
    else
      EXPECT_TRUE(d["partitions"].empty()) << d.dump();  // the 0x42 entry is no volume itself
  }
  ASSERT_EQ(groups.size(), 1u) << doc.dump();
  const nlohmann::json& group = *groups[0];
  EXPECT_EQ(group["name"], builder.groupName);
  EXPECT_EQ(group["path"], "");
  ASSERT_EQ(group["partitions"].size(), 2u);
  for (std::size_t v = 0; v < 2; ++v) {
    const auto& p = group["partitions"][v];
    EXPECT_EQ(p["name"], builder.volumes[v].name + "-01");
    EXPECT_EQ(p["fs"], "SGI XFS");
    EXPECT_EQ(p["label"], "dynxfs");
    EXPECT_EQ(p["sectorCount"], LdmImageBuilder::VolumeSectors(builder.volumes[v]));
  }

  const ToolResult plain = RunVellumar({"-i", paths[1], "-i", paths[2], "-i", paths[0], "disks"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find(builder.groupName + " (ldm-group)"), std::string::npos) << plain.out;
  int xfsRows = 0;
  for (const auto& row : TableRows(plain.out)) xfsRows += row.at("FS") == "SGI XFS";
  EXPECT_EQ(xfsRows, 2) << plain.out;

  // A volume is named by its component ("Span-01") or by its own name ("Span").
  for (const char* volume : {"Span-01", "Span"}) {
    const ToolResult listed =
        RunVellumar({"-i", paths[0], "-i", paths[1], "-i", paths[2], "--vol", volume, "ls", "/", "-r"});
    EXPECT_EQ(listed.status, 0) << volume << ": " << listed.err;
    for (const char* name : {"docs", "data.bin", "hello.txt"})
      EXPECT_NE(listed.out.find(name), std::string::npos) << listed.out;
  }

  const std::string out = dir.File("out");
  const ToolResult saved =
      RunVellumar({"-i", paths[2], "-i", paths[1], "--vol", "Raid-01", "recover", "/docs", "/hello.txt", "-o", out});
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(ReadFile(out + "/docs/data.bin"), data);
  EXPECT_EQ(ReadFile(out + "/hello.txt"), "hello\n");

  // Without the disk that holds the spanned volume's start there is no volume to open.
  const ToolResult broken = RunVellumar({"-i", paths[2], "-i", paths[1], "--vol", "Span-01", "ls", "/"});
  EXPECT_EQ(broken.status, 1) << broken.out;
  EXPECT_FALSE(broken.err.empty());

  // That disk is named as the group's missing member; the spanned volume is incomplete, the
  // RAID-5 one degraded.
  EXPECT_EQ(group["missing"], nlohmann::json::array());
  const nlohmann::json without = DisksJson({paths[2], paths[1]});
  const nlohmann::json* partial = nullptr;
  for (const auto& d : without["disks"])
    if (d["kind"] == "ldm-group") partial = &d;
  ASSERT_TRUE(partial) << without.dump();
  EXPECT_EQ((*partial)["missing"], nlohmann::json::array({"Disk1"}));
  ASSERT_EQ((*partial)["partitions"].size(), 2u);
  EXPECT_EQ((*partial)["partitions"][0].value("incomplete", false), true);
  EXPECT_EQ((*partial)["partitions"][1].value("degraded", false), true);
  EXPECT_FALSE((*partial)["partitions"][1].contains("incomplete"));
  const ToolResult withoutPlain = RunVellumar({"-i", paths[2], "-i", paths[1], "disks"});
  EXPECT_NE(withoutPlain.out.find("  missing: Disk1 (disk GUID " + builder.diskGuids[0] + ")"), std::string::npos)
      << withoutPlain.out;
  EXPECT_NE(withoutPlain.out.find("  Span-01: incomplete"), std::string::npos) << withoutPlain.out;
}

// The machine's disks: whatever this process may open, listed as disks; never a failure.
TEST(Disks, DevicesOfThisMachine) {
  const ToolResult r = RunVellumar({"--devices", "disks", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto doc = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.out;
  for (const auto& d : doc["disks"]) {
    EXPECT_NE(d["kind"], "image");
    if (d["kind"] == "disk") {
      EXPECT_EQ(d["path"].get<std::string>().rfind("/dev/", 0), 0u);
    }
  }
}

// Broken inputs list what can be read and never fail the command.
TEST(Disks, BrokenImagesListWithoutFailing) {
  TempDir dir;
  const std::string truncated = dir.File("truncated.img");
  {
    std::ifstream in(SampleImage("sample.img"), std::ios::binary);
    std::string head(40 << 20, '\0');  // FAT32 whole, the XFS and NTFS volumes cut or gone
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(truncated, std::ios::binary) << head;
  }
  const std::string empty = dir.File("empty.img");
  std::ofstream(empty).close();
  const std::string noise = dir.File("random.img");
  {
    std::mt19937 gen(20261231);
    std::string bytes(1 << 20, '\0');
    for (char& c : bytes) c = static_cast<char>(gen());
    std::ofstream(noise, std::ios::binary) << bytes;
  }
  for (const std::string& image : {truncated, empty, noise}) {
    const ToolResult plain = RunVellumar({"-i", image, "disks"});
    EXPECT_EQ(plain.status, 0) << image << ": " << plain.err;
    const nlohmann::json doc = DisksJson({image});
    ASSERT_FALSE(doc.is_discarded()) << image;
    ASSERT_EQ(doc["disks"].size(), 1u);
    const auto& parts = doc["disks"][0]["partitions"];
    if (image == truncated) {
      ASSERT_FALSE(parts.empty());
      EXPECT_EQ(parts[0]["fs"], "FAT32");
      EXPECT_EQ(parts[0]["label"], "VELLUMARFAT");
    } else {
      EXPECT_TRUE(parts.empty()) << image << ": " << parts.dump();
    }
  }
}

// Labels are bytes from the disk: invalid UTF-8 is written as U+FFFD, never a failed output.
TEST(Disks, JsonSurvivesLabelsThatAreNoUtf8) {
  TempDir dir;
  const std::string disk = dir.File("disk.img");
  const std::string volume = dir.File("ext.img");
  MakeSparseFile(disk, 16 << 20);
  MakeSparseFile(volume, 15 << 20);
  ASSERT_EQ(RunTool({"sfdisk", "-q", disk}, "start=2048, type=83\n").status, 0);
  ASSERT_EQ(RunTool({"mke2fs", "-q", "-F", "-t", "ext4", "-L", "x", volume}).status, 0);
  WriteAt(volume, 1024 + 120,
          std::string("\xff\xfe"
                      "bad\xc3",
                      6));  // s_volume_name
  ASSERT_EQ(RunTool({"dd", "if=" + volume, "of=" + disk, "bs=512", "seek=2048", "conv=notrunc", "status=none"}).status,
            0);
  const nlohmann::json doc = DisksJson({disk});
  ASSERT_FALSE(doc.is_discarded());
  ASSERT_EQ(doc["disks"][0]["partitions"].size(), 1u);
  EXPECT_EQ(doc["disks"][0]["partitions"][0]["fs"], "EXT4");
  EXPECT_EQ(doc["disks"][0]["partitions"][0]["label"], "\uFFFD\uFFFDbad\uFFFD");
}

TEST(Disks, MissingImageFailsWithOneClearLine) {
  const ToolResult r = RunVellumar({"-i", "/nonexistent/disk.img", "disks"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "vellumar: 文件打开失败：/nonexistent/disk.img（No such file or directory）\n");
}

TEST(CommandLine, WrongUsageExitsTwo) {
  const std::string sample = SampleImage("sample.img");
  const std::vector<std::vector<std::string>> cases = {
      {},                                           // no command
      {"frobnicate"},                               // unknown command
      {"--bogus", "disks"},                         // unknown option
      {"disks", "-i"},                              // option without its value
      {"-i", sample, "disks", "--region", "2048"},  // START:COUNT incomplete
      {"-i", sample, "disks", "--region", "a:b"},
      {"-i", sample, "disks", "--region", "2048:10:zfs"},  // unknown file system
      {"-i", sample, "disks", "--region", "163840:1"},     // ends beyond the disk
      {"disks", "--region", "0:1"},                        // no disk to put it on
      {"-i", sample, sample, "disks"},                     // one image per -i: commands keep their paths
      {"--region", "2048:10", "100:10", "-i", sample, "disks"},
  };
  for (const auto& args : cases) {
    const ToolResult r = RunVellumar(args);
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    EXPECT_EQ(r.status, 2) << shown << r.err;
    EXPECT_FALSE(r.err.empty()) << shown;
  }
  EXPECT_EQ(RunVellumar({"--help"}).status, 0);
  EXPECT_EQ(RunVellumar({"disks", "--help"}).status, 0);
}

}  // namespace
}  // namespace vellumar::test
