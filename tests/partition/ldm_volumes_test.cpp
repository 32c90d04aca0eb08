// Dynamic disks built by the LDM image helper: one disk group over three disks whose logical
// disks start at different sectors, with a simple, a spanned, a striped and a RAID-5 volume,
// cross-checked by ldmtool, read back through the volume view, and damaged one header field
// at a time.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/group_members.h"
#include "core/volume_opener.h"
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

// What `ldmtool -d IMAGE… ARGS…` prints, parsed.
nlohmann::json Ldmtool(const std::vector<std::string>& images, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"ldmtool"};
  for (const std::string& image : images) argv.insert(argv.end(), {"-d", image});
  argv.insert(argv.end(), args.begin(), args.end());
  const auto r = test::RunTool(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  return nlohmann::json::parse(r.out.empty() ? "null" : r.out);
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
  auto ldmtool = [&](const std::vector<std::string>& args) { return Ldmtool({Image(0), Image(1), Image(2)}, args); };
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

// One member as a device-mapper table places it: device, first sector, sectors.
struct DmPlace {
  std::string path;  // "" for a member ldmtool leaves out ("-")
  uint64_t start = 0, sectors = 0;
  bool operator==(const DmPlace&) const = default;
};
void PrintTo(const DmPlace& p, std::ostream* os) { *os << p.path << " " << p.start << "+" << p.sectors; }

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A volume as its device-mapper table builds it: the layout in memberLayout's numbers (linear
// targets 2, striped 1, raid5_ls 3), the chunk in sectors and the members in table order.
struct DmVolume {
  uint8_t layout = 2;
  uint64_t chunk = 0;
  std::vector<DmPlace> places;
};

// Every volume as `ldmtool create all` with the table shim prints its tables, keyed by name.
std::map<std::string, DmVolume> LdmtoolTables(const std::vector<std::string>& images, const std::string& groupName) {
  std::vector<std::string> argv{"env", "LD_PRELOAD=" VELLUMAR_DM_TABLE_SHIM, "ldmtool"};
  for (const std::string& image : images) argv.insert(argv.end(), {"-d", image});
  argv.insert(argv.end(), {"create", "all"});
  const auto r = test::RunTool(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::vector<std::string>> targets;  // device name → its target lines
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find("table ");  // the first one follows the JSON list of devices
    const auto colon = line.find(':', at);
    if (at != std::string::npos && colon != std::string::npos)
      targets[line.substr(at + 6, colon - at - 6)].push_back(line.substr(colon + 1));
  }
  const std::string volPrefix = "ldm_vol_" + groupName + "_", partPrefix = "/dev/mapper/ldm_part_" + groupName + "_";
  std::map<std::string, DmVolume> volumes;
  for (const auto& [device, lines] : targets) {
    if (device.rfind(volPrefix, 0) != 0) continue;
    DmVolume& volume = volumes[device.substr(volPrefix.size())];
    std::vector<DmPlace>& places = volume.places;
    for (const std::string& target : lines) {
      const auto w = Words(target);  // START SIZE TYPE PARAMS…
      if (w[2] == "linear") {
        places.push_back({w[3], std::stoull(w[4]), std::stoull(w[1])});
      } else if (w[2] == "striped") {  // n chunk (dev offset)×n
        const uint64_t n = std::stoull(w[3]);
        volume.layout = 1;
        volume.chunk = std::stoull(w[4]);
        for (uint64_t k = 0; k < n; ++k)
          places.push_back({w[5 + 2 * k], std::stoull(w[6 + 2 * k]), std::stoull(w[1]) / n});
      } else if (w[2] == "raid") {  // raid5_ls 1 chunk n (meta data)×n, data a linear device of its own
        volume.layout = w[3] == "raid5_ls" ? 3 : 0;
        volume.chunk = std::stoull(w[5]);
        for (std::size_t k = 8; k < w.size(); k += 2) {
          const auto part = w[k].rfind(partPrefix, 0) == 0
                                ? targets.find("ldm_part_" + groupName + "_" + w[k].substr(partPrefix.size()))
                                : targets.end();
          if (part == targets.end()) {
            places.push_back({});
            continue;
          }
          const auto p = Words(part->second.front());
          places.push_back({p[3], std::stoull(p[4]), std::stoull(p[1])});
        }
      }
    }
  }
  return volumes;
}

// Partition records written out of the volume's order, some with column fields: the members
// are assembled as ldmtool's device-mapper tables assemble them and read the bytes laid there,
// with every disk and with one missing.
TEST_F(LdmVolumes, MembersTakeTheVolumesOrderAsLdmtoolsTablesDo) {
  if (!test::HaveTool("ldmtool")) GTEST_SKIP() << "ldmtool is not installed";
  builder.volumes = {
      {"Span", 2, 0, {{1, 0, 512}, {0, 0, 1024}, {2, 0, 256}}, "", {2, 0, 1}},
      {"Stripe", 1, kUnit, {{2, 256, 512}, {0, 1024, 512}, {1, 512, 512}}, "", {1, 2, 0}, true},
      {"Raid", 3, kUnit, {{1, 1024, 512}, {2, 768, 512}, {0, 1536, 512}}, "", {2, 1, 0}, true},
      {"Plain", 1, kUnit, {{0, 2048, 256}, {1, 1536, 256}}, ""},  // no columns: record order
  };
  Write(builder.Build());
  for (const std::vector<int>& disks : {std::vector<int>{0, 1, 2}, std::vector<int>{1, 2}}) {
    SCOPED_TRACE(std::to_string(disks.size()) + " disks");
    list = DiskList();
    ASSERT_EQ(Analyse(disks), static_cast<int>(disks.size()));
    std::vector<std::string> images;
    for (int i : disks) images.push_back(Image(i));
    const auto tables = LdmtoolTables(images, builder.groupName);
    const DiskInfo* group = Group();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->partitions.size(), builder.volumes.size());
    std::size_t compared = 0;
    for (std::size_t v = 0; v < builder.volumes.size(); ++v) {
      const PartitionInfo& p = group->partitions[v];
      const std::string& name = builder.volumes[v].name;
      SCOPED_TRACE(name);
      std::vector<DmPlace> ours;
      for (const auto& [key, m] : p.members)
        ours.push_back(m.path.empty() ? DmPlace{} : DmPlace{m.path, m.startSector, m.sectorCount});
      // ldmtool makes no device for a spanned or striped volume that lacks a disk.
      if (const auto t = tables.find(name); t != tables.end()) {
        EXPECT_EQ(p.memberLayout, t->second.layout);
        EXPECT_EQ(p.stripeSectors, t->second.chunk);
        EXPECT_EQ(ours, t->second.places);
        ++compared;
      }
      auto view = OpenPartitionView(*group, p, pool);
      std::string out(view->Size(), '\0');
      const ReadOutcome r = view->Read(0, {reinterpret_cast<std::byte*>(out.data()), out.size()});
      EXPECT_TRUE(r.ok);
      const std::string want = VolumeBytes(name, p.sectorCount);
      if (disks.size() == 3 || p.memberLayout == member_layout::kRaid5) {
        EXPECT_EQ(r.missingBytes, 0u);
        EXPECT_EQ(out, want);
        continue;
      }
      // Disk 0 is missing: its member's bytes are counted zeros, the others' read.
      uint64_t onDisk0 = 0;
      for (const test::LdmExtent& e : builder.volumes[v].parts) onDisk0 += e.disk == 0 ? e.size * 512 : 0;
      EXPECT_EQ(r.missingBytes, onDisk0);
      uint64_t same = 0;
      for (uint64_t s = 0; s < p.sectorCount; ++s) same += out.compare(s * 512, 512, want, s * 512, 512) == 0;
      EXPECT_EQ(same * 512, want.size() - onDisk0);
    }
    EXPECT_EQ(compared, disks.size() == 3 ? builder.volumes.size() : 1u);
  }
}

// Each disk left out in turn: the group names it as its missing member, as ldmtool has the
// disk that is not present, and each volume stands as ldmtool's device-mapper tables make it: no device
// for a volume with bytes on that disk (incomplete), a RAID-5 one with the disk's place empty
// (degraded, every byte rebuilt), the others whole.
TEST_F(LdmVolumes, AMissingDiskIsNamedAndItsVolumesMarkedAsLdmtoolBuildsThem) {
  if (!test::HaveTool("ldmtool")) GTEST_SKIP() << "ldmtool is not installed";
  for (int absent = 0; absent < 3; ++absent) {
    SCOPED_TRACE("without disk " + std::to_string(absent));
    list = DiskList();
    std::vector<int> present;
    std::vector<std::string> images;
    for (int i = 0; i < 3; ++i)
      if (i != absent) {
        present.push_back(i);
        images.push_back(Image(i));
      }
    ASSERT_EQ(Analyse(present), 2);
    const DiskInfo* group = Group();
    ASSERT_NE(group, nullptr);
    std::vector<std::pair<std::string, std::string>> missing, notPresent;  // name, GUID text
    for (const GroupMember* m : MissingMembers(list, *group)) missing.emplace_back(m->name, m->idText);
    const auto diskgroup = Ldmtool(images, {"show", "diskgroup", builder.groupGuid});
    for (const auto& name : diskgroup["disks"]) {
      const auto disk = Ldmtool(images, {"show", "disk", builder.groupGuid, name});
      if (!disk.value("present", true)) notPresent.emplace_back(disk["name"], disk["guid"]);
    }
    ASSERT_EQ(notPresent.size(), 1u);
    EXPECT_EQ(missing, notPresent);

    const auto tables = LdmtoolTables(images, builder.groupName);
    for (const PartitionInfo& p : group->partitions) {
      const std::string volume = p.name.substr(0, p.name.size() - 3);
      SCOPED_TRACE(volume);
      const auto t = tables.find(volume);
      const LayoutHealth health = CheckVolumeMembers({group, &p, nullptr}, list, pool);
      if (t == tables.end()) {
        EXPECT_EQ(health, LayoutHealth::kIncomplete);
        continue;
      }
      const auto& places = t->second.places;
      const bool gap = std::find(places.begin(), places.end(), DmPlace{}) != places.end();
      EXPECT_EQ(health, gap ? LayoutHealth::kDegraded : LayoutHealth::kWhole);
    }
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
  EXPECT_TRUE(MissingMembers(list, *group).empty());  // its database is bad, the disk is there
  ASSERT_EQ(group->partitions.size(), builder.volumes.size());
  for (std::size_t v = 0; v < builder.volumes.size(); ++v) {
    const PartitionInfo& p = group->partitions[v];
    for (std::size_t k = 0; k < p.members.size(); ++k) {
      const test::LdmExtent& want = builder.volumes[v].parts[k];
      EXPECT_EQ(p.members.at(static_cast<uint8_t>(k)).path, Image(want.disk)) << p.name;
      EXPECT_EQ(p.members.at(static_cast<uint8_t>(k)).startSector, builder.dataStarts[want.disk] + want.start)
          << p.name;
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
    EXPECT_EQ(raid.fsKind, FsKind::kXfs);
    EXPECT_EQ(raid.label, "dynfix");
    EXPECT_EQ(raid.typeByte, 0x07);  // the volume record's type, as read
    // Without disk 0 the spanned volume's first member is gone: no superblock to see.
    EXPECT_EQ(span.fsKind, c.spanReadable ? FsKind::kXfs : FsKind::kNone);
    for (const PartitionInfo* p : {&span, &raid}) {
      if (p == &span && !c.spanReadable) continue;
      const std::string out = dir.File(p->name + ".out");
      std::ofstream(out, std::ios::binary) << ReadAll(*group, *p);
      EXPECT_EQ(test::Sha256(out), sha) << p->name << " from " << c.disks.size() << " disks";
    }
  }
}

// FAT32 and NTFS made by their tools, laid over a spanned and a striped volume: the probe
// table gives each its kind and label, as blkid sees them on the assembled bytes, and each
// record keeps its volume's own name beside its component's.
TEST_F(LdmVolumes, FatAndNtfsInDynamicVolumesGetTheirKindAndLabel) {
  for (const char* tool : {"mkfs.vfat", "mkntfs", "blkid"})
    if (!test::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  struct Made {
    const char* name;
    FsKind kind;
    const char* label;
    std::vector<std::string> mkfs;
  };
  const std::string fat = dir.File("fat.fs"), ntfs = dir.File("ntfs.fs");
  // Windows records hidden sectors in an NTFS boot sector, and the NTFS test asks for them.
  const Made made[] = {
      {"Span", FsKind::kFat32, "DYNFAT", {"mkfs.vfat", "-F", "32", "-s", "1", "-n", "DYNFAT", fat}},
      {"Stripe", FsKind::kNtfs, "Dyn NTFS", {"mkntfs", "-F", "-Q", "-q", "-p", "63", "-L", "Dyn NTFS", ntfs}},
  };
  // 34 MiB spanned over three disks, 6 MiB striped over three: each file system fills its volume.
  builder.diskSectors = 40960;
  builder.volumes = {
      {"Span", 2, 0, {{0, 0, 30720}, {1, 0, 8192}, {2, 4096, 30720}}, ""},
      {"Stripe", 1, kUnit, {{0, 30720, 4096}, {1, 8192, 4096}, {2, 0, 4096}}, ""},
  };
  test::MakeSparseFile(fat, LdmImageBuilder::VolumeSectors(builder.volumes[0]) * 512);
  test::MakeSparseFile(ntfs, LdmImageBuilder::VolumeSectors(builder.volumes[1]) * 512);
  for (const Made& m : made) {
    const auto r = test::RunTool(m.mkfs);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  auto images = builder.Build();
  builder.Lay(images, builder.volumes[0], test::ReadFile(fat), kUnit);
  builder.Lay(images, builder.volumes[1], test::ReadFile(ntfs), kUnit);
  Save(images);

  ASSERT_EQ(Analyse({2, 0, 1}), 3);
  IdentifyLogicalVolumes(list, pool);
  const DiskInfo* group = Group();
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->partitions.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const PartitionInfo& volume = group->partitions[i];
    SCOPED_TRACE(made[i].name);
    EXPECT_EQ(volume.fsKind, made[i].kind);
    EXPECT_EQ(volume.label, made[i].label);
    EXPECT_EQ(volume.volumeName, made[i].name);
    EXPECT_EQ(volume.name, std::string(made[i].name) + "-01");
    const std::string out = dir.File(std::string(made[i].name) + ".out");
    std::ofstream(out, std::ios::binary) << ReadAll(*group, volume);
    const auto blkid = test::RunTool({"blkid", "-p", "-o", "value", "-s", "LABEL", out});
    EXPECT_EQ(blkid.out, std::string(made[i].label) + "\n");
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
