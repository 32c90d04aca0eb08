// Hand-built physical volumes for the label cases no tool writes: the label in another of
// the first four sectors, several data areas, two metadata areas that disagree, broken
// checksums and sizes beyond the area.
#include <gtest/gtest.h>

#include <cstring>

#include "partition/lvm.h"

namespace vellumar {
namespace {

// Writes physical volumes byte by byte into 64 KiB memory images and checks what the LVM readers
// accept and choose. PvImage::Label lays down the label sector and its two area lists, and calls
// Area to write the header and text of each metadata area. Checksums are computed last, so a test
// that patches bytes afterwards must redo the one covering them. The tests then read the image
// through a MemoryDevice, either as one physical volume, as two handed over to a disk list, or as
// label and metadata separately.
constexpr char kUuid[] = "ETScFYaaaabbbbccccddddeeeeffffff";
constexpr char kOtherUuid[] = "XXXXXXaaaabbbbccccddddeeeeffffff";
constexpr uint64_t kPvBytes = 64 * 1024;

// The tests fill this by position, so a new member belongs at the end. The seqno also sets the
// volume name and pv0's pe_count in the text, which shows which copy was read.
struct Mda {
  uint64_t offset, size;  // of the area on the PV
  uint64_t seqno;
  bool goodCrc = true;
  uint64_t textOffset = 512;  // from the area start
  uint64_t sizeOverride = 0;  // raw_locn size to write instead of the text's
};

class PvImage {
 public:
  std::vector<std::byte> bytes = std::vector<std::byte>(kPvBytes);
  // Label copies this into the sector, so set it before the call. Its 32 characters fill bytes 32
  // to 63 exactly, up to the size field at 64.
  std::string uuid = kUuid;

  void Put64(uint64_t at, uint64_t v) { std::memcpy(&bytes[at], &v, 8); }  // little-endian host
  void Put32(uint64_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
  void Put(uint64_t at, const std::string& s) { std::memcpy(&bytes[at], s.data(), s.size()); }

  void Label(uint64_t sector, uint64_t sectorField, const std::vector<LvmArea>& data, const std::vector<Mda>& mdas) {
    const uint64_t l = sector * 512;
    Put(l, "LABELONE");
    Put64(l + 8, sectorField);
    Put32(l + 20, 32);
    Put(l + 24, "LVM2 001");
    Put(l + 32, uuid);
    Put64(l + 64, kPvBytes);
    uint64_t pos = l + 72;
    for (const LvmArea& a : data) {
      Put64(pos, a.offset);
      Put64(pos + 8, a.size);
      pos += 16;
    }
    // Skips one all-zero entry, which ends the data list. The image starts zero-filled, so nothing
    // needs writing, and the zeros after the last metadata entry end that list the same way.
    pos += 16;
    for (const Mda& m : mdas) {
      Put64(pos, m.offset);
      Put64(pos + 8, m.size);
      pos += 16;
      Area(m);
    }
    // Covers bytes 20 to 511 of the sector, so it must follow the lists. The sector field at byte
    // 8 lies outside it: a label with the wrong sector still has a good checksum.
    Put32(l + 16, LvmCrc(&bytes[l + 20], 512 - 20));
  }

 private:
  void Area(const Mda& m) {
    // Both PVs of the group; one volume named after the generation.
    const std::string seq = std::to_string(m.seqno);
    const std::string text = "vg{id=\"G\" seqno=" + seq +
                             " extent_size=8 physical_volumes{pv0{id=\"ETScFY-aaaa-bbbb-cccc-dddd-eeee-ffffff\"" +
                             " pe_start=128 pe_count=" + seq + "} pv1{id=\"" + kOtherUuid + "\" pe_count=1}}" +
                             " logical_volumes{lv" + seq + "{segment_count=0}}}" + std::string(1, '\0');
    // Goes in before the header checksum, because a textOffset below 512 puts the text inside the
    // header sector. At 100 it starts after the last field, which ends at byte 60, so the header
    // stays valid.
    Put(m.offset + m.textOffset, text);
    const uint64_t h = m.offset;
    Put(h + 4, " LVM2 x[5A%r0N*>");
    Put32(h + 20, 1);
    Put64(h + 24, m.offset);
    Put64(h + 32, m.size);
    Put64(h + 40, m.textOffset);
    Put64(h + 48, m.sizeOverride ? m.sizeOverride : text.size());
    // Flipping one bit guarantees a mismatch for the text alone. The header checksum below is
    // taken afterwards and still holds.
    Put32(h + 56, LvmCrc(text.data(), text.size()) ^ (m.goodCrc ? 0 : 1));
    Put32(h, LvmCrc(&bytes[h + 4], 512 - 4));
  }
};

std::optional<LvmPhysicalVolume> Read(const PvImage& img) {
  const MemoryDevice dev(img.bytes);
  return ReadLvmPhysicalVolume(dev, 0, kPvBytes);
}

TEST(LvmLabel, FoundInAnyOfTheFirstFourSectorsWhereItSaysItIs) {
  for (uint64_t sector = 0; sector < 4; ++sector) {
    PvImage img;
    img.Label(sector, sector, {{65536, 0}}, {{4096, 8192, 1}});
    const auto pv = Read(img);
    ASSERT_TRUE(pv) << sector;
    EXPECT_EQ(pv->label.labelSector, sector);
    EXPECT_TRUE(pv->label.crcOk);
    EXPECT_EQ(pv->label.pvUuid, kUuid);
    ASSERT_TRUE(pv->group) << sector;
    EXPECT_TRUE(pv->group->memberFound);
  }
  PvImage moved;  // a label copied elsewhere says the wrong sector
  moved.Label(2, 1, {{65536, 0}}, {{4096, 8192, 1}});
  EXPECT_FALSE(Read(moved));
  // Sector field and checksum are both right here, so only the position can rule this label out.
  PvImage late;
  late.Label(4, 4, {{65536, 0}}, {{4096, 8192, 1}});
  EXPECT_FALSE(Read(late));
}

TEST(LvmLabel, MetadataListFollowsAnyNumberOfDataAreas) {
  PvImage img;
  // The second data area has size 0 but a nonzero offset, so it must not be taken for the end of
  // the list.
  img.Label(1, 1, {{32768, 4096}, {40960, 0}}, {{4096, 8192, 3}});
  const auto pv = Read(img);
  ASSERT_TRUE(pv);
  ASSERT_EQ(pv->label.dataAreas.size(), 2u);
  ASSERT_EQ(pv->label.metadataAreas.size(), 1u);
  EXPECT_EQ(pv->label.metadataAreas[0].offset, 4096u);
  ASSERT_TRUE(pv->group);
  EXPECT_EQ(pv->group->seqno, 3u);
}

TEST(LvmLabel, BestCopyIsTheNewestWhoseChecksumsHold) {
  struct Case {
    bool firstGood, secondGood;
    uint64_t chosen;
  };
  // A good checksum counts before a high seqno: with only the first copy good, 5 wins over 6. With
  // neither good, the newest is still returned.
  for (const Case c : {Case{true, true, 6}, Case{true, false, 5}, Case{false, true, 6}, Case{false, false, 6}}) {
    PvImage img;
    // Start and end of the PV, as pvcreate --pvmetadatacopies 2 places them.
    img.Label(1, 1, {{16384, 0}}, {{4096, 8192, 5, c.firstGood}, {kPvBytes - 8192, 8192, 6, c.secondGood}});
    const auto pv = Read(img);
    ASSERT_TRUE(pv && pv->group);
    EXPECT_EQ(pv->group->seqno, c.chosen) << c.firstGood << c.secondGood;
  }
}

TEST(LvmLabel, NewestMetadataAmongThePhysicalVolumesDefinesTheVolumes) {
  // PV a was absent when the group changed last: its copy is one generation older.
  PvImage a, b;
  b.uuid = kOtherUuid;
  a.Label(1, 1, {{16384, 0}}, {{4096, 8192, 5}});
  b.Label(1, 1, {{16384, 0}}, {{4096, 8192, 6}});
  for (bool aFirst : {true, false}) {
    DiskList list;
    for (const PvImage* img : aFirst ? std::vector<const PvImage*>{&a, &b} : std::vector<const PvImage*>{&b, &a}) {
      const MemoryDevice dev(img->bytes);
      DiskInfo disk;
      ASSERT_TRUE(HandOverLvmPhysicalVolume(dev, disk, nullptr, 0, list));
      EXPECT_EQ(disk.groupId, "G");
      EXPECT_EQ(disk.memberId, img->uuid);
      list.Append(disk);
    }
    const DiskInfo* group = list.Find([](const DiskInfo& d) { return d.kind == disk_kind::kLvmGroup; });
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->lvmSeqno, 6u) << aFirst;
    // The newer copy replaces the volumes instead of adding to them: lv5 must not remain beside
    // lv6.
    ASSERT_EQ(group->logicalVolumes.size(), 1u);
    EXPECT_EQ(group->logicalVolumes[0].name, "lv6") << aFirst;
    EXPECT_EQ(group->memberId, aFirst ? kUuid : kOtherUuid);  // the record stays the first PV's
  }
}

TEST(LvmLabel, SizesBeyondTheAreaOrThePvAreNotFollowed) {
  struct Case {
    const char* fault;
    Mda mda;
    std::size_t texts;
  };
  const Case cases[] = {
      {"text longer than the ring", {4096, 8192, 1, true, 512, 8192}, 0},
      {"text offset beyond the area", {4096, 8192, 1, true, 8192 + 512}, 0},
      {"text offset inside the area header", {4096, 8192, 1, true, 100}, 0},
      {"area beyond the PV", {kPvBytes - 4096, 8192, 1}, 0},
  };
  for (const Case& c : cases) {
    PvImage img;
    if (c.mda.offset + c.mda.size <= kPvBytes) {
      img.Label(1, 1, {{16384, 0}}, {c.mda});
    } else {
      // Only the list entry: there is no room for the area itself.
      Mda inside = c.mda;
      inside.offset = 4096;
      img.Label(1, 1, {{16384, 0}}, {inside});
      // 512 is the label sector, 72 the start of the lists, and 32 skips the one data area and its
      // ending entry. The new offset is 61440, so the area would end at 69632, past 65536.
      img.Put64(512 + 72 + 32, c.mda.offset);
      img.Put32(512 + 16, LvmCrc(&img.bytes[512 + 20], 512 - 20));
    }
    const MemoryDevice dev(img.bytes);
    const auto label = ReadLvmLabel(dev, 0, kPvBytes);
    ASSERT_TRUE(label) << c.fault;
    // The label itself stays readable in each case; only the metadata text drops out.
    EXPECT_EQ(ReadLvmMetadata(dev, 0, kPvBytes, *label).size(), c.texts) << c.fault;
  }
}

}  // namespace
}  // namespace vellumar
