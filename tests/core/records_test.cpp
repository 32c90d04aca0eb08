/*
 * Checks the records' default values and the identity text, the stability of references into
 * DiskList, and the size and UTF-16 text helpers.
 */
#include "core/records.h"

#include <gtest/gtest.h>

#include "core/disk_list.h"
#include "core/text.h"

namespace vellumar {
namespace {

TEST(Records, DefaultsAndIdentity) {
  const PartitionInfo p;
  EXPECT_EQ(p.entryKind, 1);
  EXPECT_EQ(p.bytesPerSector, 512u);
  EXPECT_EQ(p.stripeSectors, 128);
  EXPECT_EQ(p.memberLayout, 0);
  DiskInfo d;
  EXPECT_EQ(d.sectorSize, 512u);
  d.vendorId = "ATA ";
  d.productId = "WDC";
  d.diskNumber = "2";
  d.productRevision = "01.0";
  // Vendor, product, disk number and revision are joined without separators, and the vendor's
  // trailing space is kept.
  EXPECT_EQ(DiskIdentity(d), "ATA WDC201.0");
}

TEST(DiskListTest, ReferencesStayValidAcrossAppendsAndOtherRemovals) {
  DiskList list;
  DiskInfo a;
  a.devicePath = "a";
  DiskInfo& first = list.Append(a);
  first.partitions.push_back(PartitionInfo{});
  PartitionInfo* part = &first.partitions.front();
  for (int i = 0; i < 100; ++i) {
    DiskInfo d;
    d.devicePath = std::to_string(i);
    list.Append(d);
    first.partitions.push_back(PartitionInfo{});
  }
  // Index 5 holds path "4", because "a" comes first; after the removal "5" moves into its place.
  EXPECT_TRUE(list.Remove(list.At(5)));
  EXPECT_EQ(&first, list.At(0));
  EXPECT_EQ(part, &list.At(0)->partitions.front());
  EXPECT_EQ(list.size(), 100u);
  EXPECT_EQ(list.At(5)->devicePath, "5");
  // The local record shares its path with the first entry but is not itself in the list.
  EXPECT_FALSE(list.Remove(&a));
}

TEST(SizeTextTest, FollowsTheGbMbKbRule) {
  struct Case {
    uint64_t bytes;
    const char* text;
  };
  // 102 MB is 0.0996 GB and stays in MB, while 103 MB is 0.1006 GB and switches. GB is the largest
  // unit, even for 3 TB.
  for (const Case c :
       {Case{0, "0.0 KB"}, Case{1536, "1.5 KB"}, Case{10ull << 20, "10.0 MB"}, Case{1ull << 30, "1.0 GB"},
        Case{3ull << 40, "3072.0 GB"}, Case{102ull << 20, "102.0 MB"}, Case{103ull << 20, "0.1 GB"}}) {
    EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
  }
}

TEST(Utf16, DecodesSurrogatesAndStopsAtNul) {
  // The pair D83D DE00 becomes one four-byte character, and the 'B' after the NUL is dropped.
  const unsigned char raw[] = {'A', 0, 0x3D, 0xD8, 0x00, 0xDE, 0x2D, 0x4E, 0, 0, 'B', 0};
  EXPECT_EQ(Utf16LeToUtf8(ByteView(raw, sizeof raw), 36), "A\xF0\x9F\x98\x80\xE4\xB8\xAD");
  // A high surrogate without its partner becomes U+FFFD, and the 'x' after it survives.
  const unsigned char lone[] = {0x00, 0xD8, 'x', 0};
  EXPECT_EQ(Utf16LeToUtf8(ByteView(lone, sizeof lone), 36), "\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace vellumar
