// Dynamic disks built by the LDM image helper: one disk group over three disks whose logical
// disks start at different sectors, with a simple, a spanned, a striped and a RAID-5 volume,
// cross-checked by ldmtool, read back through the volume view, and damaged one header field
// at a time.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "core/volume_view.h"
#include "partition/analyse_disk.h"
#include "partition/dynamic_disk.h"
#include "partition/ldm_image.h"
#include "partition/lvm.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vellumar {
namespace {

using test::LdmImageBuilder;
using test::LdmVolumeDesc;

constexpr uint64_t kUnit = 128;  // stripe unit of the striped and RAID-5 volumes, sectors
// The sectors of the three PRIVHEAD copies on a disk of the default size.
constexpr uint64_t kCopies[] = {6, test::kLdmDiskSectors - 1, test::kLdmDiskSectors - 192};

// Every sector names its volume and number.
std::string VolumeBytes(const std::string& name, uint64_t sectors) {
  std::string data;
  for (uint64_t s = 0; s < sectors; ++s) {
    std::string sector = name + ":" + std::to_string(s) + ":";
    while (sector.size() < 512) sector += sector;
    data += sector.substr(0, 512);
  }
  return data;
}

class LdmVolumes : public ::testing::Test {
 protected:
  LdmVolumes() : builder(3) {
    // A member lies at its partition's start plus the logical-disk start of its own disk,
    // whichever disk's database built the group.
    builder.dataStarts = {63, 2048, 1000};
    builder.volumes = {
        {"Volume1", 2, 0, {{0, 0, 1024}}, "E:"},
        {"Volume2", 2, 0, {{0, 1024, 512}, {1, 0, 1536}}, ""},
        {"Volume3", 1, kUnit, {{1, 1536, 512}, {2, 0, 512}, {0, 1536, 512}}, ""},
        {"Volume4", 3, kUnit, {{0, 2048, 1024}, {1, 2048, 1024}, {2, 512, 1024}}, ""},
    };
  }

  void SetUp() override { Write(builder.Build()); }

  // Lays every volume's named sectors, then saves the images.
  void Write(std::vector<std::vector<uint8_t>> images) {
    for (const LdmVolumeDesc& v : builder.volumes)
      builder.Lay(images, v, VolumeBytes(v.name, LdmImageBuilder::VolumeSectors(v)), kUnit);
    Save(images);
  }

  void Save(const std::vector<std::vector<uint8_t>>& images) {
    for (std::size_t i = 0; i < images.size(); ++i)
      std::ofstream(Image(i), std::ios::binary)
          .write(reinterpret_cast<const char*>(images[i].data()), static_cast<std::streamsize>(images[i].size()));
  }

  std::string Image(std::size_t i) const { return dir.File("disk" + std::to_string(i) + ".img"); }

  // Analyses the images in the order given; returns how many were taken as dynamic disks.
  int Analyse(const std::vector<int>& order) {
    int taken = 0;
    for (int i : order) {
      DiskInfo disk;
      disk.devicePath = Image(i);
      disk.vendorId = "disk" + std::to_string(i) + ".img";
      const BlockDevice* dev = pool.Get(disk.devicePath);
      EXPECT_NE(dev, nullptr);
      if (dev && AnalyseDynamicDisk(*dev, disk, list)) ++taken;
      list.Append(disk);
    }
    return taken;
  }

  const DiskInfo* Group() const {
    return list.Find([](const DiskInfo& d) { return d.kind == disk_kind::kLdmGroup; });
  }

  std::string ReadAll(const DiskInfo& group, const PartitionInfo& volume) {
    auto view = OpenPartitionView(group, volume, pool);
    EXPECT_NE(view, nullptr);
    if (!view) return {};
    std::string out(view->Size(), '\0');
    const ReadOutcome r = view->Read(0, {reinterpret_cast<std::byte*>(out.data()), out.size()});
    EXPECT_TRUE(r.ok) << volume.name;
    EXPECT_EQ(r.missingBytes, 0u) << volume.name;
    return out;
  }

  LdmImageBuilder builder;
  test::TempDir dir;
  DiskList list;
  DevicePool pool;
};

TEST_F(LdmVolumes, OneGroupInAnyOrderWithEveryMemberOnItsDisk) {
  // The last record lies in the last sector of the record area, which must be examined too.
  ASSERT_EQ(builder.LastSequence() % 4, 0u);
  for (const auto& order : {std::vector<int>{0, 1, 2}, std::vector<int>{2, 1, 0}, std::vector<int>{1, 2, 0}}) {
    list = DiskList();
    SCOPED_TRACE("first disk " + std::to_string(order.front()));
    ASSERT_EQ(Analyse(order), 3);
    const auto isGroup = [](const DiskInfo& d) { return d.kind == disk_kind::kLdmGroup; };
    ASSERT_EQ(std::count_if(list.begin(), list.end(), isGroup), 1);
    const DiskInfo* group = Group();
    EXPECT_EQ(group, &*list.begin());  // listed just before the disk that introduced it
    EXPECT_EQ(group->groupId, GuidKey(*ParseGuidText(builder.groupGuid)));
    EXPECT_TRUE(group->devicePath.empty());
    EXPECT_EQ(group->vendorId, builder.groupName);
    ASSERT_EQ(group->partitions.size(), builder.volumes.size());
    for (std::size_t v = 0; v < builder.volumes.size(); ++v) {
      const LdmVolumeDesc& want = builder.volumes[v];
      const PartitionInfo& p = group->partitions[v];
      SCOPED_TRACE(want.name);
      EXPECT_EQ(p.name, want.name + "-01");
      EXPECT_EQ(p.memberLayout, want.layout);
      EXPECT_EQ(p.stripeSectors, want.stripeSize);
      EXPECT_EQ(p.sectorCount, LdmImageBuilder::VolumeSectors(want));
      EXPECT_EQ(p.typeByte, 0x07);
      EXPECT_EQ(p.driveLetter, want.driveHint);
      ASSERT_EQ(p.members.size(), want.parts.size());
      for (std::size_t k = 0; k < want.parts.size(); ++k) {
        const StripeMember& m = p.members.at(static_cast<uint8_t>(k));
        EXPECT_EQ(m.startSector, builder.dataStarts[want.parts[k].disk] + want.parts[k].start);
        EXPECT_EQ(m.sectorCount, want.parts[k].size);
        EXPECT_EQ(m.path, Image(want.parts[k].disk));
        EXPECT_EQ(m.diskGuid, *ParseGuidText(builder.diskGuids[want.parts[k].disk]));
      }
    }
    for (const DiskInfo& d : list) {
      if (d.kind == disk_kind::kLdmGroup) continue;
      EXPECT_EQ(d.groupId, group->groupId);
      const int i = d.vendorId[4] - '0';
      EXPECT_EQ(d.memberId, GuidKey(*ParseGuidText(builder.diskGuids[i])));
    }
  }
}

TEST_F(LdmVolumes, DiskAnalysisFindsTheGroupThroughTheMbrEntry) {
  for (int i : {2, 0, 1}) {
    DiskInfo disk;
    disk.devicePath = Image(i);
    AnalyseDisk(*pool.Get(disk.devicePath), disk, list);
    EXPECT_TRUE(disk.partitions.empty());  // the 0x42 entry is no volume itself
    EXPECT_FALSE(disk.memberId.empty());
    list.Append(disk);
  }
  ASSERT_EQ(list.size(), 4u);
  const DiskInfo* group = Group();
  ASSERT_NE(group, nullptr);
  for (const PartitionInfo& p : group->partitions)
    EXPECT_EQ(ReadAll(*group, p), VolumeBytes(p.name.substr(0, 7), p.sectorCount)) << p.name;
}

TEST_F(LdmVolumes, LdmtoolListsTheSameVolumesAndExtents) {
  if (!test::HaveTool("ldmtool")) GTEST_SKIP() << "ldmtool is not installed";
  ASSERT_EQ(Analyse({0, 1, 2}), 3);
  const DiskInfo* group = Group();
  auto ldmtool = [&](std::vector<std::string> args) {
    std::vector<std::string> argv{"ldmtool"};
    for (int i = 0; i < 3; ++i) argv.insert(argv.end(), {"-d", Image(i)});
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = test::RunTool(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(r.out.empty() ? "null" : r.out);
  };
  const std::string guid = builder.groupGuid;
  const auto dg = ldmtool({"show", "diskgroup", guid});
  ASSERT_TRUE(dg.is_object());
  EXPECT_EQ(dg["name"], builder.groupName);
  ASSERT_EQ(dg["volumes"].size(), group->partitions.size());
  std::map<std::string, nlohmann::json> disks;
  for (const auto& name : dg["disks"]) disks[name] = ldmtool({"show", "disk", guid, name});
  for (std::size_t v = 0; v < group->partitions.size(); ++v) {
    const PartitionInfo& p = group->partitions[v];
    const std::string name = dg["volumes"][v];
    SCOPED_TRACE(name);
    const auto vol = ldmtool({"show", "volume", guid, name});
    const std::string type = vol["type"];
    const uint8_t layout = type == "striped" ? 1 : type == "RAID5" ? 3 : 2;  // simple and spanned: 2
    EXPECT_EQ(p.memberLayout, layout) << type;
    EXPECT_EQ(p.sectorCount, vol["size"].get<uint64_t>());
    EXPECT_EQ(p.stripeSectors, vol["chunk-size"].get<uint64_t>());
    EXPECT_EQ(p.driveLetter, vol.value("hint", std::string()));
    ASSERT_EQ(p.members.size(), vol["partitions"].size());
    for (std::size_t k = 0; k < p.members.size(); ++k) {
      const auto part = ldmtool({"show", "partition", guid, vol["partitions"][k]});
      const auto& disk = disks.at(part["disk"]);
      const StripeMember& m = p.members.at(static_cast<uint8_t>(k));
      EXPECT_EQ(m.startSector, disk["data-start"].get<uint64_t>() + part["start"].get<uint64_t>());
      EXPECT_EQ(m.sectorCount, part["size"].get<uint64_t>());
      EXPECT_EQ(m.diskGuid, *ParseGuidText(disk["guid"].get<std::string>()));
      EXPECT_EQ(m.path, disk["device"].get<std::string>());
    }
  }
}

TEST_F(LdmVolumes, VolumesReadBackAndRaid5RebuildsAnyMissingDisk) {
  ASSERT_EQ(Analyse({0, 1, 2}), 3);
  for (const PartitionInfo& p : Group()->partitions) {
    const std::string want = VolumeBytes(p.name.substr(0, 7), p.sectorCount);
    EXPECT_EQ(ReadAll(*Group(), p), want) << p.name;
  }
  for (int missing = 0; missing < 3; ++missing) {
    list = DiskList();
    std::vector<int> present;
    for (int i = 0; i < 3; ++i)
      if (i != missing) present.push_back(i);
    ASSERT_EQ(Analyse(present), 2);
    const PartitionInfo& raid = Group()->partitions.at(3);
    EXPECT_EQ(ReadAll(*Group(), raid), VolumeBytes("Volume4", raid.sectorCount)) << "without disk " << missing;
  }
}

// Each case damages the images and must leave no group and no volume behind.
TEST_F(LdmVolumes, DamagedHeadersAndDatabasesAreRejected) {
  struct Case {
    const char* fault;
    void (*damage)(LdmImageBuilder&, std::vector<std::vector<uint8_t>>&);
  };
  auto privheadAt = [](std::vector<uint8_t>& img, uint64_t sector) { return &img[sector * 512]; };
  static decltype(privheadAt) at = privheadAt;
  const Case cases[] = {
      {"copy 192 sectors before the end differs",
       [](LdmImageBuilder&, std::vector<std::vector<uint8_t>>& d) {
         at(d[0], test::kLdmDiskSectors - 192)[291 + 7] ^= 0x01;  // logical-disk length
       }},
      {"version 2.10", [](LdmImageBuilder& b, std::vector<std::vector<uint8_t>>& d) {
         b.privMinor = 10;
         d = b.Build();
       }},
      {"disk GUID text with a letter beyond f",
       [](LdmImageBuilder&, std::vector<std::vector<uint8_t>>& d) {
         for (uint64_t s : kCopies) at(d[0], s)[48 + 3] = 'g';
       }},
      {"logical disk reaching into the configuration area",
       [](LdmImageBuilder&, std::vector<std::vector<uint8_t>>& d) {
         for (uint64_t s : kCopies) at(d[0], s)[291 + 7] += 1;
       }},
      {"VMDB version 4.9",
       [](LdmImageBuilder&, std::vector<std::vector<uint8_t>>& d) {
         at(d[0], test::kLdmConfigStart + 17)[21] = 9;
       }},
      {"record area larger than the configuration area",
       [](LdmImageBuilder&, std::vector<std::vector<uint8_t>>& d) {
         at(d[0], test::kLdmConfigStart + 17)[4] = 0x7F;  // last sequence number
       }},
      {"no record passes the VBLK checks",
       [](LdmImageBuilder&, std::vector<std::vector<uint8_t>>& d) {
         for (int seq = 4; seq < 64; ++seq) at(d[0], test::kLdmConfigStart + 17)[seq * 128] = 'X';
       }},
  };
  for (const Case& c : cases) {
    LdmImageBuilder b = builder;
    auto images = b.Build();
    c.damage(b, images);
    Write(std::move(images));
    list = DiskList();
    EXPECT_EQ(Analyse({0}), 0) << c.fault;
    EXPECT_EQ(Group(), nullptr) << c.fault;
    EXPECT_EQ(list.size(), 1u) << c.fault;
  }
}

// The first disk's database does not parse, so the group is built from the second one's;
// the first disk, listed by then, is attached with its own logical-disk start.
TEST_F(LdmVolumes, GroupBuiltByALaterDiskAttachesTheDisksListedBefore) {
  auto images = builder.Build();
  for (int seq = 4; seq < 64; ++seq) images[0][(test::kLdmConfigStart + 17) * 512 + seq * 128] = 'X';
  Write(std::move(images));
  ASSERT_EQ(Analyse({0, 1, 2}), 2);
  const DiskInfo* group = Group();
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->partitions.size(), builder.volumes.size());
  for (std::size_t v = 0; v < builder.volumes.size(); ++v) {
    const PartitionInfo& p = group->partitions[v];
    for (std::size_t k = 0; k < p.members.size(); ++k) {
      const test::LdmExtent& want = builder.volumes[v].parts[k];
      EXPECT_EQ(p.members.at(static_cast<uint8_t>(k)).path, Image(want.disk)) << p.name;
      EXPECT_EQ(p.members.at(static_cast<uint8_t>(k)).startSector, builder.dataStarts[want.disk] + want.start) << p.name;
    }
    EXPECT_EQ(ReadAll(*group, p), VolumeBytes(builder.volumes[v].name, p.sectorCount)) << p.name;
  }
}

// A real XFS made by mkfs.xfs, laid into a spanned and a RAID-5 volume: the end of discovery
// recognises it in both, and the volumes read back the very bytes mkfs.xfs wrote.
TEST_F(LdmVolumes, XfsInSpannedAndRaid5VolumesIsRecognisedAndReadsBackExactly) {
  if (!test::HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs is not installed";
  const std::string fs = dir.File("xfs.fs");
  test::MakeSparseFile(fs, 16 << 20);
  // mkfs.xfs makes volumes this small only for its own test suite's settings.
  for (const char* v : {"TEST_DIR", "TEST_DEV", "QA_CHECK_FS"}) setenv(v, "1", 1);
  const auto mkfs = test::RunTool({"mkfs.xfs", "-q", "-f", "-L", "dynfix", fs});
  ASSERT_EQ(mkfs.status, 0) << mkfs.err;
  const std::string bytes = test::ReadFile(fs);
  const std::string sha = test::Sha256(fs);

  builder.diskSectors = 40960;  // 20 MiB disks
  builder.volumes = {
      {"Span", 2, 0, {{0, 0, 20480}, {1, 0, 12288}}, ""},
      {"Raid", 3, kUnit, {{0, 20480, 16384}, {1, 12288, 16384}, {2, 0, 16384}}, ""},
  };
  auto images = builder.Build();
  for (const LdmVolumeDesc& v : builder.volumes) builder.Lay(images, v, bytes, kUnit);
  Save(images);

  struct Case {
    std::vector<int> disks;
    bool spanReadable;
  };
  for (const Case& c : {Case{{0, 1, 2}, true}, Case{{1, 2}, false}}) {
    list = DiskList();
    ASSERT_EQ(Analyse(c.disks), static_cast<int>(c.disks.size()));
    IdentifyLogicalVolumes(list, pool);
    const DiskInfo* group = Group();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->partitions.size(), 2u);
    const PartitionInfo& span = group->partitions[0];
    const PartitionInfo& raid = group->partitions[1];
    EXPECT_EQ(raid.fsMarker, "SGI XFS");
    EXPECT_EQ(raid.typeByte, type_byte::kLinux);
    // Without disk 0 the spanned volume's first member is gone: no superblock to see.
    EXPECT_EQ(span.fsMarker, c.spanReadable ? "SGI XFS" : "");
    for (const PartitionInfo* p : {&span, &raid}) {
      if (p == &span && !c.spanReadable) continue;
      const std::string out = dir.File(p->name + ".out");
      std::ofstream(out, std::ios::binary) << ReadAll(*group, *p);
      EXPECT_EQ(test::Sha256(out), sha) << p->name << " from " << c.disks.size() << " disks";
    }
  }
}

TEST(LdmGuid, TextParsesOnlyInItsExactShape) {
  const auto good = ParseGuidText("0123abCD-ef01-2345-6789-abcdefABCDEF");
  ASSERT_TRUE(good);
  EXPECT_EQ((*good)[0], 0x01);
  EXPECT_EQ((*good)[3], 0xCD);
  EXPECT_EQ((*good)[4], 0xEF);
  EXPECT_EQ((*good)[15], 0xEF);
  EXPECT_EQ(GuidKey(*good), "13517120523913569103137171205239171205239");
  for (const char* bad : {"0123abcd-ef01-2345-6789-abcdefabcdeg", "0123abcd-ef01-2345-6789+abcdefabcdef",
                          "0123abcdef01-2345-6789-abcdefabcdef0", "0123abcd-ef01-2345-6789-abcdefabcde",
                          "0123abc--ef01-2345-6789-abcdefabcdef", " 123abcd-ef01-2345-6789-abcdefabcdef"})
    EXPECT_FALSE(ParseGuidText(bad)) << bad;
}

}  // namespace
}  // namespace vellumar
