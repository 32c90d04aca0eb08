// LVM2 images made by the lvm2 tools (tests/fixtures/make-lvm-fixtures.sh): the group, its
// physical and logical volumes as pvs, vgs and lvs reported them, and the bytes written into
// every logical volume at the extents the tools allocated.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/group_members.h"
#include "core/logical_volume_view.h"
#include "core/volume_opener.h"
#include "partition/analyse_disk.h"
#include "partition/lvm.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vellumar {
namespace {

using nlohmann::json;

// Checks the LVM2 reader against a manifest of what the lvm2 tools reported, from physical volume
// labels and metadata up to the bytes read through a logical volume. The fixture unpacks the
// images into a temporary directory, feeds them to a shared disk list in a chosen order and hashes
// a volume's contents. The tests then compare the resulting group record, its segments, volume
// health and hashes with the manifest, for the full set of images and for sets with some left out.
// Devices must be analysed into the list before a volume can be opened, because a view finds its
// physical volumes through that list and the device pool.
const std::string kFixtures = VELLUMAR_SOURCE_DIR "/tests/fixtures/lvm/";
// Both are counts of 512-byte sectors: the partition starts at byte 1048576 (1 MiB) and is 14 MiB
// long. Calls that take byte offsets multiply by 512 first.
constexpr uint64_t kPartitionStart = 2048, kPartitionSectors = 28672;  // lvm-b.img's 8e entry

class LvmFixture : public ::testing::Test {
 protected:
  // Runs before each test on a fresh fixture object, so no test sees another's list or files. A
  // skip or a failed assertion here also keeps the test body from running.
  void SetUp() override {
    if (!test::HaveTool("xz")) GTEST_SKIP() << "xz is not installed";
    manifest = json::parse(std::ifstream(kFixtures + "lvm-manifest.json"));
    for (const char* name : {"lvm-a.img", "lvm-b.img", "lvm-c.img"}) {
      const auto r = test::RunTool({"xz", "-dc", kFixtures + name + ".xz"});
      ASSERT_EQ(r.status, 0) << r.err;
      // The stream is a temporary, so it is flushed and closed at the end of this statement,
      // before anything opens the image.
      std::ofstream(dir.File(name), std::ios::binary) << r.out;
    }
  }

  // Analyses the named images as the disk analysis would: lvm-a.img and lvm-c.img are
  // whole-disk PVs, lvm-b.img holds its PV in a partition. Returns the group record.
  const DiskInfo* Analyse(const std::vector<std::string>& images) {
    for (const std::string& name : images) {
      DiskInfo disk;
      disk.devicePath = dir.File(name);
      // Tags the record with its image name; the group test later finds a disk by this field.
      disk.vendorId = name;
      const BlockDevice* dev = pool.Get(disk.devicePath);
      EXPECT_NE(dev, nullptr);
      if (dev == nullptr) return nullptr;
      if (name != "lvm-b.img") {
        EXPECT_TRUE(HandOverLvmPhysicalVolume(*dev, disk, nullptr, 0, list));
      } else {
        PartitionInfo p;
        p.startSector = kPartitionStart;
        p.sectorCount = kPartitionSectors;
        p.typeByte = type_byte::kLinuxLvm;
        // The entry has to be in the vector before its address is passed on, so that what the
        // hand-over fills in lands in the record appended below.
        disk.partitions.push_back(p);
        EXPECT_TRUE(HandOverLvmPhysicalVolume(*dev, disk, &disk.partitions.back(), kPartitionStart, list));
      }
      list.Append(disk);
    }
    // Looked up only after the last image, since the group may first appear with a later one. The
    // result is null when no image defined a group, and it points into the list, so it must not be
    // used after the list is replaced.
    return list.Find([](const DiskInfo& d) { return d.kind == disk_kind::kLvmGroup; });
  }

  // Reads the whole volume piece by piece, writes it to a file in the temporary directory and
  // returns that file's hash. Only missingBytes is added up in total; its other fields keep their
  // defaults. If no view opens, the result is empty and total is left untouched.
  std::string ReadVolumeSha(const DiskInfo& group, const LvmLogicalVolume& lv, ReadOutcome* total = nullptr) {
    auto view = OpenLogicalVolumeView(list, group, lv, pool);
    EXPECT_NE(view, nullptr);
    if (!view) return {};
    std::string bytes(view->Size(), '\0');
    // Odd-sized pieces cross chunk, segment and PV boundaries inside one read.
    constexpr uint64_t kPiece = 3 * 4096 + 512;
    ReadOutcome sum;
    for (uint64_t at = 0; at < bytes.size(); at += kPiece) {
      // The last piece is cut to what remains: a 4 MiB volume takes 327 reads of 12800 bytes and a
      // final one of 8704.
      const uint64_t n = std::min<uint64_t>(kPiece, bytes.size() - at);
      const ReadOutcome r = view->Read(at, {reinterpret_cast<std::byte*>(bytes.data() + at), n});
      EXPECT_TRUE(r.ok);
      EXPECT_EQ(r.bytesRead, n);
      sum.missingBytes += r.missingBytes;
    }
    if (total) *total = sum;
    const std::string path = dir.File(lv.name + ".out");
    std::ofstream(path, std::ios::binary) << bytes;
    return test::Sha256(path);
  }

  // Members are destroyed in reverse order, so the pool with its devices goes before the directory
  // that holds their files.
  test::TempDir dir;
  json manifest;
  DiskList list;
  DevicePool pool;
};

TEST_F(LvmFixture, GroupAgreesWithTheToolsInAnyOrder) {
  // lvm-c.img has no metadata: seen first, it joins the group once another PV defines it.
  for (const auto& order : {std::vector<std::string>{"lvm-a.img", "lvm-b.img", "lvm-c.img"},
                            std::vector<std::string>{"lvm-c.img", "lvm-b.img", "lvm-a.img"},
                            std::vector<std::string>{"lvm-b.img", "lvm-c.img", "lvm-a.img"}}) {
    // A fresh list for each order keeps the previous round's group from satisfying the checks; the
    // pool is kept, as it is keyed by path and the images do not change.
    list = DiskList();
    const DiskInfo* group = Analyse(order);
    ASSERT_NE(group, nullptr);
    SCOPED_TRACE(order.front() + " first");
    const json& vg = manifest["vgs"][0];
    const auto isGroup = [](const DiskInfo& d) { return d.kind == disk_kind::kLvmGroup; };
    // Three physical volumes must merge into one record, not leave one group per disk.
    EXPECT_EQ(std::count_if(list.begin(), list.end(), isGroup), 1);
    EXPECT_EQ(group->devicePath, vg["vg_name"].get<std::string>());
    EXPECT_EQ(group->groupId, vg["vg_uuid"].get<std::string>());
    EXPECT_EQ(group->diskNumber, group->groupId);
    EXPECT_EQ(group->extentSize, std::stoul(vg["vg_extent_size"].get<std::string>()));
    // Extent size is in sectors, hence the 512: ten extents of 2048 sectors would make 20971520
    // bytes.
    EXPECT_EQ(group->sizeBytes, std::stoull(vg["vg_extent_count"].get<std::string>()) * group->extentSize * 512);
    EXPECT_EQ(group->logicalVolumes.size(), std::stoul(vg["lv_count"].get<std::string>()));

    // Each PV's own extent start, whether it was the first one seen or not.
    std::map<std::string, std::string> uuidOfImage;
    for (const json& pv : manifest["pvs"]) {
      const std::string image = pv["pv_name"];
      const std::string uuid = pv["pv_uuid"];
      uuidOfImage[image] = uuid;
      const DiskInfo* disk = list.Find([&](const DiskInfo& d) { return d.vendorId == image; });
      ASSERT_NE(disk, nullptr);
      EXPECT_EQ(disk->groupId, group->groupId);
      const uint64_t peStart = std::stoull(pv["pe_start"].get<std::string>());
      const uint32_t peCount = std::stoul(pv["pv_pe_count"].get<std::string>());
      if (image != "lvm-b.img") {
        // The member id is compared in the form LvmUuidKey gives, while the group id above is
        // compared with the tools' text as it stands.
        EXPECT_EQ(disk->memberId, LvmUuidKey(uuid));
        EXPECT_EQ(disk->peStart, peStart);
        // Only the group's text knows the extent count; a PV without metadata cannot say.
        if (image == "lvm-a.img") {
          EXPECT_EQ(disk->peCount, peCount);
        }
      } else {
        // For a partitioned disk the physical volume's identity belongs to the partition entry, so
        // the disk's own member id stays empty, though its group id is still set.
        EXPECT_TRUE(disk->memberId.empty());
        EXPECT_EQ(disk->partitions.front().pvUuid, LvmUuidKey(uuid));
        EXPECT_EQ(disk->partitions.front().pvPeStart, peStart);
        EXPECT_EQ(disk->partitions.front().pvPeCount, peCount);
      }
    }

    // Segments as `lvs -a -o +seg_pe_ranges` lists them, in order; a raid1 segment as the
    // segments of each of its images ("mir_rimage_0:0-1 mir_rimage_1:0-1").
    std::map<std::string, std::vector<const json*>> rowsOf, segmentsOf;
    // A volume has one row per segment, so rows are gathered by name in manifest order. The
    // pointers stay good because the manifest is not modified.
    for (const json& s : manifest["lvs"]) rowsOf[s["lv_name"]].push_back(&s);
    for (const json& s : manifest["lvs"]) {
      // Names in square brackets are lvm2's hidden sub-volumes; they are reached only through the
      // raid1 volume that uses them.
      if (s["lv_name"].get<std::string>()[0] == '[') continue;
      if (s["segtype"] != "raid1") {
        segmentsOf[s["lv_name"]].push_back(&s);
        continue;
      }
      std::istringstream images(s["seg_pe_ranges"].get<std::string>());
      for (std::string image; images >> image;) {
        // "mir_rimage_0:0-1" is cut at the colon and becomes "[mir_rimage_0]", the name its own
        // rows carry. The mirror thus expects the first image's segments followed by the second's.
        const std::string hidden = "[" + image.substr(0, image.find(':')) + "]";
        for (const json* row : rowsOf[hidden]) segmentsOf[s["lv_name"]].push_back(row);
      }
    }
    for (const LvmLogicalVolume& lv : group->logicalVolumes) {
      SCOPED_TRACE(lv.name);
      const auto& expected = segmentsOf[lv.name];
      ASSERT_EQ(lv.segments.size(), expected.size());
      // The size comes from the volume's own row rather than from adding up segments, which would
      // count a mirror once per image.
      EXPECT_EQ(lv.sizeSectors, std::stoull((*rowsOf[lv.name][0])["lv_size"].get<std::string>()));
      for (std::size_t i = 0; i < expected.size(); ++i) {
        const json& e = *expected[i];
        const LvmSegment& seg = lv.segments[i];
        EXPECT_EQ(seg.startExtent, std::stoul(e["seg_start_pe"].get<std::string>()));
        EXPECT_EQ(seg.extentCount, std::stoul(e["seg_size_pe"].get<std::string>()));
        EXPECT_EQ(seg.stripeCount, std::stoul(e["stripes"].get<std::string>()));
        if (seg.stripeCount > 1) {
          EXPECT_EQ(seg.stripeSizeSectors, std::stoul(e["stripe_size"].get<std::string>()));
        }
        // Rebuilds the tools' range text from the parsed stripes, so device, extents and stripe
        // order are all compared at once. An unknown physical volume id leaves the image name
        // empty and fails the comparison.
        std::string ranges;
        for (const auto& stripe : seg.stripes) {
          std::string image;
          for (const auto& [img, uuid] : uuidOfImage)
            if (LvmUuidKey(uuid) == stripe.pvId) image = img;
          // A segment's extents are shared evenly among its stripes: 4 extents on 2 stripes
          // starting at extent 5 end at 5 + 4 / 2 - 1 = 6, written "5-6".
          const uint64_t last = stripe.pvStartExtent + seg.extentCount / seg.stripes.size() - 1;
          ranges += (ranges.empty() ? "" : " ") + image + ":" + std::to_string(stripe.pvStartExtent) + "-" +
                    std::to_string(last);
        }
        EXPECT_EQ(ranges, e["seg_pe_ranges"].get<std::string>());
        EXPECT_EQ(seg.pvId, seg.stripes.front().pvId);
      }
    }
  }
}

TEST_F(LvmFixture, VolumesReadBackTheBytesWrittenAndXfsIsRecognised) {
  const DiskInfo* group = Analyse({"lvm-c.img", "lvm-b.img", "lvm-a.img"});
  ASSERT_NE(group, nullptr);
  // Fills in the file system markers checked below; the group pointer taken earlier must still
  // refer to the same record afterwards.
  IdentifyLogicalVolumes(list, pool);
  ASSERT_EQ(group->logicalVolumes.size(), 5u);
  for (const LvmLogicalVolume& lv : group->logicalVolumes) {
    ReadOutcome r;
    EXPECT_EQ(ReadVolumeSha(*group, lv, &r), manifest["sha256"][lv.name].get<std::string>()) << lv.name;
    EXPECT_EQ(r.missingBytes, 0u) << lv.name;
    // The marker must also stay empty for the other volumes, so a false match fails too.
    EXPECT_EQ(lv.fsMarker, lv.name == "xfs" ? "SGI XFS" : "") << lv.name;
  }
}

// Unlike Analyse, this goes through AnalyseDisk, which has to find the partition entry in
// lvm-b.img by itself.
TEST_F(LvmFixture, DiskAnalysisHandsBothKindsOfPhysicalVolumeOver) {
  for (const char* name : {"lvm-a.img", "lvm-b.img", "lvm-c.img"}) {
    DiskInfo disk;
    disk.devicePath = dir.File(name);
    const BlockDevice* dev = pool.Get(disk.devicePath);
    ASSERT_NE(dev, nullptr);
    AnalyseDisk(*dev, disk, list);
    list.Append(disk);
  }
  // Three disks plus the group record. The order is group, a, b, c, which is why lvm-b.img is
  // found at index 2 below.
  ASSERT_EQ(list.size(), 4u);
  const DiskInfo& group = *list.begin();  // listed before the disk that introduced it
  ASSERT_EQ(group.kind, disk_kind::kLvmGroup);
  const DiskInfo& b = *std::next(list.begin(), 2);
  ASSERT_EQ(b.partitions.size(), 1u);
  EXPECT_EQ(b.partitions[0].startSector, kPartitionStart);
  EXPECT_FALSE(b.partitions[0].pvUuid.empty());
  IdentifyLogicalVolumes(list, pool);
  for (const LvmLogicalVolume& lv : group.logicalVolumes)
    EXPECT_EQ(ReadVolumeSha(group, lv), manifest["sha256"][lv.name].get<std::string>()) << lv.name;
}

TEST_F(LvmFixture, MissingPhysicalVolumeReadsAsZerosAndIsReported) {
  const DiskInfo* group = Analyse({"lvm-a.img"});
  ASSERT_NE(group, nullptr);
  const auto lin = std::find_if(group->logicalVolumes.begin(), group->logicalVolumes.end(),
                                [](const LvmLogicalVolume& lv) { return lv.name == "lin"; });
  ASSERT_NE(lin, group->logicalVolumes.end());
  auto view = OpenLogicalVolumeView(list, *group, *lin, pool);
  const uint64_t half = 2ull << 20;  // segment 1 on lvm-a.img, segment 2 on the absent lvm-b.img
  // Filled with 0x55 so that the zeros expected in the second half must have been written by the
  // read, not left over from the buffer.
  std::vector<std::byte> buf(2 * half, std::byte{0x55});
  const ReadOutcome r = view->Read(0, buf);
  // An absent physical volume does not fail the read: the full length counts as read, and only
  // missingBytes tells that half of it had no source.
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bytesRead, 2 * half);
  EXPECT_EQ(r.missingBytes, half);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data()), 13), "lin:00000000:");
  EXPECT_TRUE(std::all_of(buf.begin() + half, buf.end(), [](std::byte b) { return b == std::byte{0}; }));
}

// Images left out as lvm2 saw the group without them (the manifest's subsets): the same
// physical volumes missing; a volume partial for lvm2 is incomplete here when extents of it
// lie on a missing PV (each of those bytes reads as unreadable), else degraded (its mirror
// reads from the image present); the rest read the bytes written.
TEST_F(LvmFixture, MissingPhysicalVolumesAndPartialVolumesAsTheToolsSeeThem) {
  const uint64_t extentBytes = std::stoull(manifest["vgs"][0]["vg_extent_size"].get<std::string>()) * 512;
  ASSERT_EQ(manifest["subsets"].size(), 3u);
  for (const json& subset : manifest["subsets"]) {
    const std::vector<std::string> images = subset["images"];
    SCOPED_TRACE(subset["images"].dump());
    list = DiskList();
    const DiskInfo* group = Analyse(images);
    ASSERT_NE(group, nullptr);
    std::set<std::string> missing, wantMissing;
    for (const GroupMember* m : MissingMembers(list, *group)) missing.insert(m->idText);
    for (const json& pv : subset["pvs"])
      if (pv["pv_missing"] == "missing") wantMissing.insert(pv["pv_uuid"]);
    EXPECT_EQ(missing, wantMissing);

    // Segment ranges name images, not uuids, so the missing uuids are turned into image names
    // using the full manifest.
    std::set<std::string> absentImages;
    for (const json& pv : manifest["pvs"])
      if (wantMissing.count(pv["pv_uuid"])) absentImages.insert(pv["pv_name"]);
    for (const json& tools : subset["lvs"]) {
      const std::string name = tools["lv_name"];
      SCOPED_TRACE(name);
      const auto lv = std::find_if(group->logicalVolumes.begin(), group->logicalVolumes.end(),
                                   [&](const LvmLogicalVolume& v) { return v.name == name; });
      ASSERT_NE(lv, group->logicalVolumes.end());
      const LayoutHealth health = CheckVolumeMembers({group, nullptr, &*lv}, list, pool);
      // The extents of the volume's segments that lie on the images left out.
      uint64_t onAbsent = 0;
      for (const json& seg : manifest["lvs"]) {
        // A raid1 row's ranges name hidden sub-volumes instead of physical volumes, so it adds
        // nothing here and a mirror can at worst be expected as degraded.
        if (seg["lv_name"] != name || seg["segtype"] == "raid1") continue;
        std::istringstream ranges(seg["seg_pe_ranges"].get<std::string>());
        for (std::string range; ranges >> range;) {
          // Searched from the right because image names contain a dash themselves. In
          // "lvm-b.img:3-7" the colon is at 9 and the dash at 11, giving 7 - 3 + 1 = 5 extents;
          // stoull stops at the dash when it parses "3-7".
          const auto colon = range.rfind(':'), dash = range.rfind('-');
          if (absentImages.count(range.substr(0, colon)))
            onAbsent += (std::stoull(range.substr(dash + 1)) - std::stoull(range.substr(colon + 1)) + 1) * extentBytes;
        }
      }
      // Partial with every extent present: a mirror image is gone, the other reads.
      const bool partial = tools["lv_health_status"] == "partial";
      // Missing extents are tested first, since such a volume is partial for lvm2 as well and
      // would otherwise be expected as degraded.
      EXPECT_EQ(health, onAbsent != 0 ? LayoutHealth::kIncomplete
                        : partial     ? LayoutHealth::kDegraded
                                      : LayoutHealth::kWhole);
      ReadOutcome r;
      const std::string sha = ReadVolumeSha(*group, *lv, &r);
      EXPECT_EQ(r.missingBytes, onAbsent);
      // Zeros stand in for missing extents, so the hash is only comparable when nothing was
      // absent.
      if (onAbsent == 0) {
        EXPECT_EQ(sha, manifest["sha256"][name].get<std::string>());
      }
    }
  }
}

TEST_F(LvmFixture, Raid1VolumeReadsFromWhicheverImageIsPresent) {
  // Each of these images carries the group's metadata and one side of the mirror, so either must
  // do alone; lvm-c.img has no metadata and could not define the group.
  for (const char* image : {"lvm-a.img", "lvm-b.img"}) {
    list = DiskList();
    const DiskInfo* group = Analyse({image});
    ASSERT_NE(group, nullptr);
    const auto mir = std::find_if(group->logicalVolumes.begin(), group->logicalVolumes.end(),
                                  [](const LvmLogicalVolume& lv) { return lv.name == "mir"; });
    ASSERT_NE(mir, group->logicalVolumes.end());
    ReadOutcome r;
    EXPECT_EQ(ReadVolumeSha(*group, *mir, &r), manifest["sha256"]["mir"].get<std::string>()) << "only " << image;
    EXPECT_EQ(r.missingBytes, 0u) << "only " << image;
  }
}

TEST_F(LvmFixture, WrappedMetadataTextIsJoinedAcrossTheRingEnd) {
  const BlockDevice* dev = pool.Get(dir.File("lvm-b.img"));
  ASSERT_NE(dev, nullptr);
  const auto label = ReadLvmLabel(*dev, kPartitionStart * 512, kPartitionSectors * 512);
  ASSERT_TRUE(label);
  EXPECT_TRUE(label->crcOk);
  // Counted from the start of the physical volume, not of the disk.
  EXPECT_EQ(label->labelSector, 1u);
  const auto texts = ReadLvmMetadata(*dev, kPartitionStart * 512, kPartitionSectors * 512, *label);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(texts[0].wrapped);  // the script rewrote the group until it did
  // The checksum covers the joined text, so it would not match if the two pieces were put together
  // in the wrong order or cut short.
  EXPECT_TRUE(texts[0].crcOk);
  // Repeats the steps above through the single call that also parses the text; the sequence number
  // shows that the group's current version was read.
  const auto pv = ReadLvmPhysicalVolume(*dev, kPartitionStart * 512, kPartitionSectors * 512);
  ASSERT_TRUE(pv && pv->group);
  EXPECT_EQ(pv->group->seqno, std::stoull(manifest["vgs"][0]["vg_seqno"].get<std::string>()));
  EXPECT_TRUE(pv->group->memberFound);
}

}  // namespace
}  // namespace vellumar
