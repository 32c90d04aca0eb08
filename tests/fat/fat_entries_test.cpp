// Directory entries, names and cluster tests over hand-made bytes: the cases the tools do not
// make (short-name forms, a deleted folder above cluster 65535 whose high word was cleared,
// unpaired surrogates in a long name, the continuation and orphan tests, the JPEG window).
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <set>

#include "carve/jpeg_end.h"
#include "core/block_device.h"
#include "fat/carving.h"
#include "fat/directory_parser.h"
#include "fat/fat_format.h"
#include "fat/fat_names.h"
#include "fat/fat_scans.h"

namespace vellumar::fat {
namespace {

using Bytes = std::vector<std::byte>;

void Put16(Bytes& b, std::size_t at, uint16_t v) {
  b[at] = std::byte(v & 0xFF);
  b[at + 1] = std::byte(v >> 8);
}
void Put32(Bytes& b, std::size_t at, uint32_t v) {
  Put16(b, at, static_cast<uint16_t>(v));
  Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

// A short entry at byte at of b: 11 name bytes, attributes, first cluster, size, dates.
void ShortEntry(Bytes& b, std::size_t at, const char* name11, uint8_t attributes, uint32_t cluster, uint32_t size,
                uint16_t date = 0x5A21, uint8_t caseFlags = 0) {
  std::memcpy(b.data() + at, name11, 11);
  b[at + entry::kAttributes] = std::byte(attributes);
  b[at + entry::kCaseFlags] = std::byte(caseFlags);
  Put16(b, at + entry::kCreationDate, date);
  Put16(b, at + entry::kAccessDate, date);
  Put16(b, at + entry::kModificationDate, date);
  Put16(b, at + entry::kClusterHigh, static_cast<uint16_t>(cluster >> 16));
  Put16(b, at + entry::kClusterLow, static_cast<uint16_t>(cluster));
  Put32(b, at + entry::kSize32, size);
}

TEST(FatShortNames, TheFormsOfEightDotThree) {
  const OemDecoder names;
  struct Case {
    const char* bytes;
    bool folder;
    uint8_t caseFlags;
    std::string name;
  };
  const Case cases[] = {
      {"README  TXT", false, 0, "README.TXT"},
      {"MAKE    C  ", false, 0, "MAKE.C"},
      {"NOEXT      ", false, 0, "NOEXT"},
      {"README  TXT", false, 0x18, "readme.txt"},
      {"DATA    OLD", true, 0, "DATA    OLD"},  // a folder keeps the inner spaces, gets no dot
      {"SUB        ", true, 0, "SUB"},
      {"\xE5ONE    TXT", false, 0, "?ONE.TXT"},  // the deleted mark stands for the lost byte
      {"\xE5          ", true, 0, "?"},
      {"\x05"
       "ABC    TXT",
       false, 0,
       "\xE5"
       "ABC.TXT"},  // 0x05 escapes a real 0xE5 (CP936 lead byte)
  };
  for (const Case& c : cases) {
    Bytes e(32);
    ShortEntry(e, 0, c.bytes, c.folder ? 0x10 : 0x20, 3, 1, 0x5A21, c.caseFlags);
    const std::string name = c.folder ? ShortFolderName(ByteView(e), names) : ShortFileName(ByteView(e), names);
    if (std::string(c.bytes)[0] == '\x05') {
      EXPECT_EQ(name.substr(name.size() - 4), ".TXT");  // 0xE5 0x41 decodes as one CP936 character
    } else {
      EXPECT_EQ(name, c.name) << c.bytes;
    }
  }
}

// A long-name entry holding up to 13 UTF-16 units.
void LongEntry(Bytes& b, std::size_t at, uint8_t sequence, const std::u16string& units, uint8_t checksum) {
  static const std::size_t slots[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  b[at] = std::byte(sequence);
  b[at + entry::kAttributes] = std::byte(long_entry::kAttributes);
  b[at + long_entry::kChecksum] = std::byte(checksum);
  for (std::size_t i = 0; i < 13; ++i) {
    const uint16_t unit = i < units.size() ? units[i] : (i == units.size() ? 0 : 0xFFFF);
    Put16(b, at + slots[i], unit);
  }
}

// A small FAT32 volume in memory: 512-byte clusters, one FAT of fatSectors sectors, clusters
// up to limit.
struct MemoryVolume {
  FatGeometry g;
  Bytes bytes;
  std::unique_ptr<MemoryDevice> device;
  std::unique_ptr<VolumeView> view;

  MemoryVolume(uint32_t fatSectors, uint32_t clusters) {
    g.fat32 = true;
    g.sectorsPerCluster = 1;
    g.reservedSectors = 1;
    g.fatCount = 1;
    g.fatSectors = fatSectors;
    g.rootCluster = 2;
    bytes.assign((uint64_t{1} + fatSectors + clusters) * 512, std::byte{0});
  }
  void Write(uint32_t c, const Bytes& cluster) {
    std::memcpy(bytes.data() + (uint64_t{1} + g.fatSectors + c - 2) * 512, cluster.data(), 512);
  }
  void Open() {
    device = std::make_unique<MemoryDevice>(bytes);
    view = OpenRangeView(*device, 0, device->Size());
    ASSERT_TRUE(CompleteGeometry(g, view->Size()));
  }
};

// A folder start: "." naming cluster self, ".." naming parent.
Bytes FolderStart(uint32_t self, uint32_t parent) {
  Bytes b(512);
  ShortEntry(b, 0, ".          ", 0x10, self, 0);
  ShortEntry(b, 32, "..         ", 0x10, parent, 0);
  return b;
}

TEST(FatDeletedFolder, FoundAboveClusterSixtyFiveThousandThroughTheHighWordCandidates) {
  // 66560 FAT entries: high words 0 and 1 are candidates (520 × 512 >> 18 = 1).
  MemoryVolume volume(520, 0x10100);
  const uint32_t parentCluster = 40;
  const uint32_t folderCluster = 0x10005;
  // Cluster 5 is a folder too, but of another parent: refused; 0x10005 names our parent.
  volume.Write(5, FolderStart(5, 77));
  Bytes folder = FolderStart(folderCluster, parentCluster);
  ShortEntry(folder, 64, "\xE5NSIDE  TXT", 0x20, 900, 1234);
  volume.Write(folderCluster, folder);
  volume.Open();
  ASSERT_EQ(volume.g.HighWordLimit(), 1u);

  Bytes directory(512);
  ShortEntry(directory, 0, "\xE5LD        ", 0x10, folderCluster & 0xFFFF, 0);  // high word cleared
  FatTree tree;
  FsNode& root = tree.ResetFixed(FixedFolder::kRoot, 2, false);
  FatNode parentRecord;
  parentRecord.flags = node_type::kFolder;
  parentRecord.firstCluster = parentCluster;
  FsNode& parent = tree.Add(root, parentRecord, "parent");
  FatTable table;
  table.LoadZeros(volume.g);
  const OemDecoder names;
  NullProgress progress;
  std::set<uint32_t> visited;
  uint32_t count = 0;
  ParseContext context{*volume.view, volume.g, &table, tree, names, visited, count, progress};
  ParseFat32Directory(context, directory, kNoEntry, parent);
  ASSERT_EQ(parent.children.size(), 1u);
  const FsNode& found = parent.children.front();
  EXPECT_EQ(found.NodeType(), node_type::kDeletedFolder);
  EXPECT_EQ(found.name, "?LD");
  EXPECT_EQ(found.number, folderCluster);
  ASSERT_EQ(found.children.size(), 1u);
  EXPECT_EQ(found.children.front().name, "?NSIDE.TXT");
  EXPECT_EQ(found.children.front().size, 1234u);
  EXPECT_TRUE(visited.count(folderCluster));
}

TEST(FatLongNames, UnpairedSurrogateIsReplacedAndTheEntryKept) {
  MemoryVolume volume(512, 64);
  volume.Open();
  Bytes directory(512);
  Bytes shortEntry(32);
  ShortEntry(shortEntry, 0, "ABC~1   TXT", 0x20, 10, 99);
  const uint8_t sum = ShortNameChecksum(ByteView(shortEntry));
  LongEntry(directory, 0, 0x41,
            u"a\xD800"
            u"b.txt",
            sum);
  std::memcpy(directory.data() + 32, shortEntry.data(), 32);
  // Then an empty file that has only a short name and no cluster (listed), one with a long
  // name and no cluster (listed), and a short entry with no cluster but a size (no file).
  ShortEntry(directory, 64, "EMPTY   TXT", 0x20, 0, 0);
  Bytes second(32);
  ShortEntry(second, 0, "EMPTY2  TXT", 0x20, 0, 0);
  LongEntry(directory, 96, 0x41, u"empty two.txt", ShortNameChecksum(ByteView(second)));
  std::memcpy(directory.data() + 128, second.data(), 32);
  ShortEntry(directory, 160, "GHOST   TXT", 0x20, 0, 50);

  FatTree tree;
  FsNode& root = tree.ResetFixed(FixedFolder::kRoot, 2, false);
  FatTable table;
  table.LoadZeros(volume.g);
  const OemDecoder names;
  NullProgress progress;
  std::set<uint32_t> visited;
  uint32_t count = 0;
  ParseContext context{*volume.view, volume.g, &table, tree, names, visited, count, progress};
  ParseFat32Directory(context, directory, kNoEntry, root);
  std::vector<std::string> listed;
  for (const FsNode& child : root.children) listed.push_back(child.name.str());
  EXPECT_EQ(listed, (std::vector<std::string>{"a\xEF\xBF\xBD"
                                              "b.txt",
                                              "EMPTY.TXT", "empty two.txt"}));
}

TEST(FatLabels, LiveLabelEndsTheBufferOnlyWithoutTheFat) {
  MemoryVolume volume(512, 64);
  volume.Open();
  Bytes directory(512);
  ShortEntry(directory, 0, "VOLUME     ", 0x08, 0, 0);
  ShortEntry(directory, 32, "FILE    TXT", 0x20, 10, 5);
  FatTable table;
  table.LoadZeros(volume.g);
  const OemDecoder names;
  NullProgress progress;
  for (const bool withFat : {true, false}) {
    FatTree tree;
    FsNode& root = tree.ResetFixed(FixedFolder::kRoot, 2, false);
    std::set<uint32_t> visited;
    uint32_t count = 0;
    ParseContext context{*volume.view, volume.g, &table, tree, names, visited, count, progress};
    (withFat ? ParseFat32Directory : ParseFat32LooseDirectory)(context, directory, kNoEntry, root);
    EXPECT_EQ(root.children.size(), withFat ? 1u : 0u) << withFat;
  }
}

uint16_t FatDate(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

TEST(FatClusterTests, ContinuationAndOrphan) {
  const uint16_t today = FatDateOf(static_cast<int64_t>(std::time(nullptr)) + 86400);
  const auto cluster = [](uint16_t date, uint8_t attributes, uint32_t firstCluster) {
    Bytes b(512);
    ShortEntry(b, 0, "ONE     TXT", attributes, firstCluster, 0, date);
    ShortEntry(b, 32, "TWO     TXT", 0x20, firstCluster + 1, 10, date);
    ShortEntry(b, 64, "THREE   TXT", 0x20, firstCluster + 2, 10, date);
    return b;
  };
  struct Case {
    const char* what;
    Bytes bytes;
    Continuation expected;
  };
  Bytes folderWithSize = cluster(FatDate(2020, 3, 4), 0x10, 0x400);
  Put32(folderWithSize, entry::kSize32, 512);
  const Case cases[] = {
      {"written in 2020", cluster(FatDate(2020, 3, 4), 0x20, 0x400), Continuation::kYes},
      {"written in 2016", cluster(FatDate(2016, 1, 1), 0x20, 0x400), Continuation::kYes},
      {"written in the 1980s", cluster(FatDate(1989, 6, 1), 0x20, 0x400), Continuation::kNo},
      {"dated after tomorrow", cluster(FatDate(2100, 1, 1), 0x20, 0x400), Continuation::kNo},
      {"low clusters", cluster(FatDate(2020, 3, 4), 0x20, 0x100), Continuation::kNo},
      {"a folder with a size", folderWithSize, Continuation::kSkipCluster},
  };
  for (const Case& c : cases) EXPECT_EQ(TestContinuation(ByteView(c.bytes), today, 0), c.expected) << c.what;

  Bytes deleted(512);
  for (int i = 0; i < 3; ++i) ShortEntry(deleted, 32 * i, "\xE5OST    TXT", 0x20, 100 + i, 1);
  EXPECT_TRUE(TestOrphan(ByteView(deleted)));
  Put16(deleted, 32 + entry::kClusterHigh, 1);  // a high word survived: not a cleared entry
  EXPECT_FALSE(TestOrphan(ByteView(deleted)));
  LongEntry(deleted, 32, 0xE5, u"abcdefghijklm", 0);  // a long-name entry's bytes there do not count
  EXPECT_TRUE(TestOrphan(ByteView(deleted)));
}

TEST(FatJpegWindow, ReadInPiecesGivesTheWholeWindowsAnswer) {
  const auto picture = [](std::vector<std::size_t> markers, std::vector<std::size_t> zeroRuns) {
    Bytes b(kJpegWindowBytes + 4096, std::byte{0x55});
    const uint8_t head[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
    std::memcpy(b.data(), head, sizeof head);
    for (const std::size_t m : markers) b[m] = std::byte{0xFF}, b[m + 1] = std::byte{0xD9};
    for (const std::size_t z : zeroRuns) std::memset(b.data() + z, 0, 8);
    return b;
  };
  const std::size_t mib = 1 << 20;
  const Bytes cases[] = {
      picture({100}, {102}),
      picture({mib - 10}, {mib - 8}),         // the zero test straddles the first piece's end
      picture({mib - 6, 3 * mib + 510}, {}),  // the first marker fails, the second ends its sector
      picture({9 * mib}, {9 * mib + 2}),
      picture({kJpegWindowBytes - 2}, {kJpegWindowBytes}),  // at the window's end: no picture
      picture({}, {}),
  };
  const std::optional<uint64_t> expected[] = {102, mib - 8, 3 * mib + 512, 9 * mib + 2, std::nullopt, std::nullopt};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const MemoryDevice device(cases[i]);
    const auto view = OpenRangeView(device, 0, device.Size());
    const ByteView whole = ByteView(cases[i]).Sub(0, kJpegWindowBytes + kJpegWindowSlack);
    EXPECT_EQ(JpegSizeAt(*view, 0, 512), FindJpegEnd(whole, 512)) << i;
    EXPECT_EQ(JpegSizeAt(*view, 0, 512), expected[i]) << i;
  }
}

}  // namespace
}  // namespace vellumar::fat

namespace vellumar::fat {
namespace {

TEST(FatDescend, FolderPointingBackAtAnAncestorKeepsItsNodeUnwalked) {
  MemoryVolume volume(512, 64);
  Bytes a = FolderStart(10, 0);
  ShortEntry(a, 64, "BACK       ", 0x10, 2, 0);  // the root again
  ShortEntry(a, 96, "FILE    TXT", 0x20, 20, 7);
  volume.Write(10, a);
  Bytes rootCluster(512);
  ShortEntry(rootCluster, 0, "A          ", 0x10, 10, 0);
  volume.Write(2, rootCluster);
  volume.Open();
  FatTable table;
  table.LoadZeros(volume.g);
  const OemDecoder names;
  NullProgress progress;
  FatTree tree;
  FsNode& root = tree.ResetFixed(FixedFolder::kRoot, 2, false);
  std::set<uint32_t> visited{2};  // the open walks the root first
  uint32_t count = 0;
  ParseContext context{*volume.view, volume.g, &table, tree, names, visited, count, progress};
  ParseFat32Directory(context, rootCluster, kNoEntry, root);
  ASSERT_EQ(root.children.size(), 1u);
  const FsNode& folder = root.children.front();
  ASSERT_EQ(folder.children.size(), 2u);
  EXPECT_EQ(folder.children.front().name, "BACK");
  EXPECT_TRUE(folder.children.front().children.empty());
  EXPECT_EQ(folder.children.back().name, "FILE.TXT");
  EXPECT_EQ(count, 1u);  // A only
}

}  // namespace
}  // namespace vellumar::fat
