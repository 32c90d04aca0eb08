// The sweep over hand-made and real volumes: records only at their alignment, carving where no
// record lies, results independent of the chunk size, and a stop that keeps what was found.
#include "ntfs/mft_scan.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ntfs/boot_sector.h"
#include "ntfs/mft_open.h"
#include "ntfs/ntfs_reader.h"
#include "ntfs_fixture.h"
#include "record_builder.h"

namespace vellumar {
namespace {

void Put(std::vector<std::byte>& image, uint64_t offset, const std::vector<std::byte>& bytes) {
  std::memcpy(image.data() + offset, bytes.data(), bytes.size());
}

void PutText(std::vector<std::byte>& image, uint64_t offset, std::string_view text) {
  std::memcpy(image.data() + offset, text.data(), text.size());
}

// 10,000 sectors without a boot sector: a record at an odd and one at an even sector, a JPEG
// at sector 5000 and an Excel compound document at sector 9000.
std::vector<std::byte> HandVolume() {
  std::vector<std::byte> image(10000 * 512);
  Put(image, 201 * 512, test::RecordBuilder(40, 1).FileName(5, "odd.txt", 1).ResidentData("odd").Finish());
  Put(image, 300 * 512, test::RecordBuilder(41, 1).FileName(5, "even.txt", 1).ResidentData("even").Finish());
  const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00};
  std::memcpy(image.data() + 5000 * 512, jpeg, sizeof jpeg);
  for (int i = 11; i < 1000; ++i) image[5000 * 512 + i] = std::byte{0x55};
  image[5000 * 512 + 1000] = std::byte{0xFF};
  image[5000 * 512 + 1001] = std::byte{0xD9};

  const uint64_t doc = 9000 * 512;
  const uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(image.data() + doc, signature, sizeof signature);
  test::PutLe(image, doc + 44, 2, 4);  // FAT sectors
  test::PutLe(image, doc + 48, 0, 4);  // directory in the document's sector 1
  const uint64_t dir = doc + 512;
  for (int i = 0; i < 4; ++i) test::PutLe(image, dir + 2 * i, i == 0 ? 5 : "Sum"[i - 1], 2);
  test::PutLe(image, dir + 116, 3, 4);  // summary stream in sector 4
  const uint64_t stream = doc + 4 * 512;
  test::PutLe(image, stream + 52, 2, 4);
  test::PutLe(image, stream + 56, 2, 4);  // title
  test::PutLe(image, stream + 60, 100, 4);
  test::PutLe(image, stream + 152, 5, 4);
  PutText(image, stream + 156, "Plan");
  test::PutLe(image, stream + 64, 18, 4);  // application
  test::PutLe(image, stream + 68, 200, 4);
  test::PutLe(image, stream + 252, 16, 4);
  PutText(image, stream + 256, "Microsoft Excel");
  return image;
}

TEST(NtfsScan, RecordsAtTheirAlignmentAndCarvedFiles) {
  const auto image = HandVolume();
  test::MemoryVolume volume(image);
  // Carving windows read apart from the chunk (4096 sectors) and found in it (one chunk).
  for (const uint64_t chunk : {uint64_t{4096}, kSweepChunkSectors}) {
    SCOPED_TRACE(chunk);
    NtfsVolume ntfs;
    FsNode top;
    NullProgress progress;
    ASSERT_TRUE(ScanNtfsVolume(*volume.view, ntfs, top, progress, chunk));
    EXPECT_EQ(test::FindPath(top, "根目录/odd.txt"), nullptr);
    ASSERT_NE(test::FindPath(top, "根目录/even.txt"), nullptr);
    EXPECT_EQ(ntfs.mftRecordIndex.count(40), 0u);

    const FsNode* jpeg = test::FindPath(top, "扩展目录/5000.jpg");
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->size, 1002u);  // the picture ends with its FF D9 marker
    EXPECT_EQ(jpeg->number, 5000u);
    EXPECT_EQ(jpeg->NodeType(), node_type::kDeletedFile);
    test::MemorySink sink(jpeg->size);
    ReadNtfsFile(*volume.view, ntfs, *jpeg, sink);
    EXPECT_TRUE(std::equal(sink.bytes.begin(), sink.bytes.end(), image.begin() + 5000 * 512));

    const FsNode* doc = test::FindPath(top, "扩展目录/Plan9000.xls");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->size, 512u * 2 * 128);
    EXPECT_EQ(ntfs.carvedIndex.count(9000), 1u);
  }
}

// A record whose data attribute lies in an extension record named by its attribute list.
TEST(NtfsScan, SizesAndDataFromExtensionRecords) {
  std::vector<std::byte> image(2000 * 512);
  Put(image, 400 * 512,
      test::RecordBuilder(50, 1).AttributeList({{0x30, 50}, {0x80, 51}}).FileName(5, "listed.bin", 1).Finish());
  Put(image, 402 * 512,
      test::RecordBuilder(51, 1).BaseReference(50).NonResidentData({0x11, 0x01, 0x64, 0x00}, 3000).Finish());
  for (int i = 0; i < 3000; ++i) image[100 * 4096 + i] = static_cast<std::byte>(i * 7);
  test::MemoryVolume volume(image);
  NtfsVolume ntfs;
  FsNode top;
  NullProgress progress;
  ASSERT_TRUE(ScanNtfsVolume(*volume.view, ntfs, top, progress));
  const FsNode* node = test::FindPath(top, "根目录/listed.bin");
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->size, 3000u);
  test::MemorySink sink(node->size);
  const NodeReadResult r = ReadNtfsFile(*volume.view, ntfs, *node, sink);
  EXPECT_EQ(r.unreadableBytes, 0u);
  EXPECT_TRUE(std::equal(sink.bytes.begin(), sink.bytes.end(), image.begin() + 100 * 4096));
}

// A tree as text: every node's path, type and size, in tree order.
void Describe(const FsNode& node, const std::string& path, std::string& out) {
  out += path + " " + std::to_string(node.NodeType()) + " " + std::to_string(node.size) + "\n";
  for (const FsNode& c : node.children) Describe(c, path + "/" + c.name.str(), out);
}

TEST(NtfsScan, TheChunkSizeChangesNothing) {
  test::MemoryVolume volume(test::NtfsImage("ntfs-1k"));
  std::string expected;
  for (const uint64_t chunk : {kSweepChunkSectors, uint64_t{4099}, uint64_t{37}, uint64_t{1}}) {
    NtfsVolume ntfs;
    FsNode top;
    NullProgress progress;
    ASSERT_TRUE(ScanNtfsVolume(*volume.view, ntfs, top, progress, chunk));
    std::string text;
    Describe(top, "", text);
    if (expected.empty()) {
      expected = text;
      EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 40);
    } else {
      EXPECT_EQ(text, expected) << chunk;
    }
  }
}

// Every sector swept, in chunks of any size and by any number of workers, gives exactly the
// records the MFT's own runs hold, each once and at its offset.
TEST(NtfsScan, FindsTheRecordsTheMftHolds) {
  for (const char* fixture : test::kNtfsFixtures) {
    SCOPED_TRACE(fixture);
    test::MemoryVolume volume(test::NtfsImage(fixture));
    std::vector<std::byte> boot(512);
    volume.view->Read(0, boot);
    const auto geometry = ReadNtfsBootSector(ByteView(boot));
    ASSERT_TRUE(geometry);
    NullProgress progress;
    NtfsVolume opened;
    opened.geometry = *geometry;
    opened.geometryKnown = true;
    FsNode openedTop;
    ASSERT_TRUE(OpenNtfsMft(*volume.view, opened, openedTop, progress, nullptr));
    ASSERT_GT(opened.mftRecordIndex.size(), 40u);
    for (const uint64_t chunk : {kSweepChunkSectors, uint64_t{37}}) {
      NtfsVolume swept;
      swept.geometry = *geometry;
      swept.geometryKnown = true;
      FsNode top;
      ASSERT_TRUE(ScanNtfsVolume(*volume.view, swept, top, progress, chunk));
      EXPECT_EQ(swept.mftRecordIndex, opened.mftRecordIndex) << chunk;
      EXPECT_TRUE(swept.mftDuplicateIndex.empty()) << chunk;
    }
  }
}

TEST(NtfsScan, AStopKeepsWhatWasFoundAndStillRehomes) {
  class StopsLate : public NullProgress {
   public:
    bool StopRequested() const override { return ++calls_ > 40; }

   private:
    mutable int calls_ = 0;
  } progress;
  test::MemoryVolume volume(test::NtfsImage("ntfs-1k"));
  NtfsVolume ntfs;
  FsNode top;
  EXPECT_FALSE(ScanNtfsVolume(*volume.view, ntfs, top, progress, 4096));
  EXPECT_FALSE(ntfs.mftRecordIndex.empty());
  for (const FsNode& c : test::FindPath(top, "根目录")->children) EXPECT_EQ(ntfs.Info(c).parentNumber, 5u) << c.name;
}

}  // namespace
}  // namespace vellumar
