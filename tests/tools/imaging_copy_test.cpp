// Imaging through unreadable sectors: what is listed, what the image holds, what the map
// says, and what a second run over the map reads again.
#include "tools/imaging_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "support/fault_device.h"
#include "tools/imaging_map.h"
#include "tools/imaging_source.h"

namespace vellumar {
namespace {
using test::FaultDevice;
using test::PatternBytes;
using test::TempDir;

// One MiB is 2048 sectors of 512 bytes, which is how the sector numbers in the cases below relate
// to the progress blocks.
constexpr uint64_t kMiB = 1 << 20;

// Counts the steps; asks to stop once the copy has asked readsBeforeStop times (the reader
// asks before every block), so that a stop lands at the same block however the threads run.
class CountingProgress : public Progress {
 public:
  explicit CountingProgress(uint64_t readsBeforeStop = UINT64_MAX) : readsBeforeStop_(readsBeforeStop) {}
  void BeginRange(uint64_t range, uint64_t) override { range_ = range; }
  void Step() override { ++steps_; }
  void SetPosition(uint64_t) override {}
  void SetStatus(const MessageText& text) override { status_ = text.Source(); }
  // The post-increment makes a limit of 2 answer false, false and then true from the third call
  // on. With the default UINT64_MAX no test reaches the limit.
  bool StopRequested() const override { return asked_++ >= readsBeforeStop_; }
  uint64_t range_ = 0;
  std::atomic<uint64_t> steps_{0};
  std::string status_;

 private:
  uint64_t readsBeforeStop_;
  // Mutable because StopRequested is const yet has to count its calls.
  mutable std::atomic<uint64_t> asked_{0};
};

// A disk of one faulty device in a pool, and the source for it or one partition of it.
struct FaultyDisk {
  // The parameter hides the member of the same name, so this->bytes is the pattern and plain bytes
  // in the body is the size. The raw pointer is taken before the move, because owned is null
  // afterwards. The pool owns the device from then on, so device is valid only as long as the pool
  // keeps it.
  FaultyDisk(uint64_t bytes, std::set<uint64_t> bad) : bytes(PatternBytes(bytes)) {
    auto owned = std::make_unique<FaultDevice>(this->bytes, std::move(bad));
    device = owned.get();
    pool.Adopt(std::move(owned));
    DiskInfo d;
    d.devicePath = "faulty";
    d.sizeBytes = bytes;
    disk = &disks.Append(d);
  }
  // The partition is stored in the disk first, so the pointer handed on refers to the stored
  // element and not to the local p, which ends with this call.
  ImageSource Partition(uint64_t start, uint64_t sectors) {
    PartitionInfo p;
    p.name = "Partition0";
    p.startSector = start;
    p.sectorCount = sectors;
    return ResolveImageSource(*disk, &disk->partitions.emplace_back(p));
  }
  // A failed open is recorded as a test failure with its reason, and null is returned. The
  // expectation doesn't end the test, so a caller that must not go on needs its own assertion.
  std::unique_ptr<VolumeView> Open(const ImageSource& source) {
    std::string error;
    auto view = OpenImageSourceView(disks, source, pool, &error);
    EXPECT_TRUE(view) << error;
    return view;
  }
  std::vector<std::byte> bytes;
  FaultDevice* device = nullptr;
  DevicePool pool;
  DiskList disks;
  DiskInfo* disk = nullptr;
};

// The temporary stream is closed at the end of the statement, so the file is complete before the
// next call reads it. An existing file is replaced.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A map that doesn't parse fails the test but yields an empty map, so the caller's later checks
// still run and report.
ImagingMap ReadMap(const std::string& path) {
  std::string error;
  auto map = ParseImagingMap(test::ReadFile(path), &error);
  EXPECT_TRUE(map) << error;
  return map.value_or(ImagingMap{});
}

std::vector<std::byte> FileBytes(const std::string& path) {
  const std::string text = test::ReadFile(path);
  std::vector<std::byte> bytes(text.size());
  std::memcpy(bytes.data(), text.data(), text.size());
  return bytes;
}

// Each case builds the expected image from the disk's pattern and overwrites the bad sectors in
// range with the fill. The same walk over the bad sectors yields the list and the set that the
// result, the image and the map are checked against.
TEST(ImagingCopy, UnreadableSectorsAreListedFilledWithSpacesAndMapped) {
  struct Case {
    const char* what;
    uint64_t diskBytes;
    uint64_t partStart, partSectors;  // partSectors 0: the whole disk
    std::set<uint64_t> bad;           // disk sectors
    uint64_t start, count;
    // The copied length in MiB, rounded up: 3 MiB + 1024 bytes gives three whole blocks and one
    // remainder, so 4.
    uint64_t blocks;  // progress range
  } cases[] = {
      {"whole disk, bad sectors in blocks and in the remainder", 3 * kMiB + 1024, 0, 0, {5, 2055, 2056, 6145}, 0, 0, 4},
      {"partition from its first sector", 4 * kMiB, 100, 4096, {50, 100, 2149, 4195, 4196}, 0, 0, 2},
      {"a start shortens the copy to the source's end", 2 * kMiB + 512, 0, 0, {3, 4000}, 7, 0, 2},
      {"a count", 3 * kMiB, 0, 0, {2049, 2050, 2059}, 2048, 10, 1},
      {"a remainder below 1 MiB", kMiB + 1024, 0, 0, {}, 0, 0, 2},
      {"a whole block unreadable", 2 * kMiB, 0, 0, {2048, 2049, 2050, 4095}, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyDisk disk(c.diskBytes, c.bad);
    const ImageSource source =
        c.partSectors ? disk.Partition(c.partStart, c.partSectors) : ResolveImageSource(*disk.disk);
    const auto view = disk.Open(source);
    ASSERT_TRUE(view);
    TempDir dir;
    const std::string image = dir.File("copy.img");
    // The start and count are relative to the source, while the second field is the source's first
    // sector on the disk. That base is what lets the result list disk sectors.
    ImagingRequest request{view.get(), source.baseByte / SECTOR_SIZE, c.start, c.count};
    CountingProgress progress;
    const ImagingResult result = CopyToFile(request, image, "test", progress);
    ASSERT_FALSE(result.failed) << result.error;
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(progress.range_, c.blocks);
    EXPECT_EQ(progress.steps_, c.blocks);

    const uint64_t volumeBytes = c.partSectors ? c.partSectors * SECTOR_SIZE : c.diskBytes;
    const uint64_t first = c.start * SECTOR_SIZE;
    // A count of 0 means up to the end of the source. With 2 MiB + 512 bytes (4097 sectors) and a
    // start of 7, that leaves 4090 sectors.
    const uint64_t length = c.count ? c.count * SECTOR_SIZE : volumeBytes - first;
    std::vector<std::byte> expected(disk.bytes.begin() + c.partStart * SECTOR_SIZE + first,
                                    disk.bytes.begin() + c.partStart * SECTOR_SIZE + first + length);
    std::vector<uint64_t> listed;
    std::set<uint64_t> badInVolume;  // volume sectors
    for (uint64_t s : c.bad) {
      // The first test also protects the second, since s - partStart would wrap round for a sector
      // before the partition. For the partition at 100 with 4096 sectors, 50 is skipped, 100 and
      // 4195 are its first and last sectors, and 4196 is already past its end.
      if (s < c.partStart + c.start || (s - c.partStart) * SECTOR_SIZE >= first + length) continue;
      listed.push_back(s);
      badInVolume.insert(s - c.partStart);
      // The image begins with the first sector copied, so its offsets are relative to the start.
      // Sector 4000 with a start of 7 lies at sector 3993 of the image.
      const uint64_t at = (s - c.partStart) * SECTOR_SIZE - first;
      // The minimum keeps the fill inside the vector should a length ever end within a sector. In
      // the cases here a whole sector fits each time.
      std::fill_n(expected.begin() + at, std::min<uint64_t>(SECTOR_SIZE, length - at), kUnreadableFill);
    }
    EXPECT_EQ(result.unreadable, listed);
    // Unreadable sectors count as copied too, because the fill was written for them: the first
    // case gives 6146, its four bad sectors included.
    EXPECT_EQ(result.sectorsCopied, (length + SECTOR_SIZE - 1) / SECTOR_SIZE);
    EXPECT_TRUE(FileBytes(image) == expected);

    // The map: non-tried before the start, the bad sectors alone as bad, the rest finished.
    ASSERT_EQ(result.mapPath, image + ".map");
    const ImagingMap map = ReadMap(result.mapPath);
    EXPECT_EQ(map.currentStatus, map_status::kFinished);
    // Unlike the image, the map keeps positions within the source, so its end includes the part
    // skipped before the start.
    EXPECT_EQ(map.End(), first + length);
    for (const MapBlock& b : map.Blocks()) {
      if (b.pos + b.size <= first) {
        EXPECT_EQ(b.status, map_status::kNonTried);
      } else if (b.status == map_status::kBadSector) {
        // Neighbouring bad sectors share one block, such as 2055 and 2056, so the block is walked
        // sector by sector. Erasing returns 0 for a sector that wasn't expected or was already
        // seen, and the set being empty afterwards shows that none is missing.
        for (uint64_t at = b.pos; at < b.pos + b.size; at += SECTOR_SIZE)
          EXPECT_TRUE(badInVolume.erase(at / SECTOR_SIZE)) << at;
      } else {
        EXPECT_EQ(b.status, map_status::kFinished) << b.pos;
      }
    }
    EXPECT_TRUE(badInVolume.empty());
    // ddrescue's own reader of mapfiles sees the same bad sectors.
    if (test::HaveTool("ddrescuelog")) {
      const test::ToolResult log = test::RunTool({"ddrescuelog", "-b512", "--list-blocks=-", result.mapPath});
      EXPECT_EQ(log.status, 0) << log.err;
      std::istringstream lines(log.out);
      std::vector<uint64_t> fromLog;
      // The log numbers blocks from the start of the source, so the partition's start is added to
      // compare them with the listed disk sectors.
      for (uint64_t s; lines >> s;) fromLog.push_back(s + c.partStart);
      EXPECT_EQ(fromLog, listed);
    }
  }
}

TEST(ImagingCopy, ASecondRunReadsOnlyWhatIsNotFinished) {
  FaultyDisk disk(3 * kMiB, {10, 11, 3000});
  const ImageSource source = ResolveImageSource(*disk.disk);
  const auto view = disk.Open(source);
  TempDir dir;
  const std::string image = dir.File("copy.img");
  const ImagingRequest request{view.get(), 0, 0, 0};
  CountingProgress first;
  ImagingResult result = CopyToFile(request, image, "test", first);
  EXPECT_EQ(result.unreadable, (std::vector<uint64_t>{10, 11, 3000}));
  // Empties the record of sectors read so far. Without this, the check below would also see the
  // first run's pass over the whole disk.
  disk.device->TakeTouched();

  // The disk reads again (as a retry on a failing disk may); only the bad sectors are read.
  disk.device->Heal();
  CountingProgress second;
  result = CopyToFile(request, image, "test", second);
  ASSERT_FALSE(result.failed) << result.error;
  EXPECT_TRUE(result.unreadable.empty());
  // The counters cover this run alone, not what the map already had as finished.
  EXPECT_EQ(result.sectorsCopied, 3u);
  EXPECT_EQ(second.range_, 2u);  // two bad stretches
  const std::vector<uint64_t> touched = disk.device->TakeTouched();
  // Compared as sets, so neither the order of the reads nor a sector read more than once matters.
  EXPECT_EQ(std::set<uint64_t>(touched.begin(), touched.end()), (std::set<uint64_t>{10, 11, 3000}));
  EXPECT_TRUE(FileBytes(image) == disk.bytes);
  const ImagingMap map = ReadMap(image + ".map");
  // Once the retried sectors are finished they merge with their neighbours, leaving a single block
  // for the whole disk.
  ASSERT_EQ(map.Blocks().size(), 1u);
  EXPECT_EQ(map.Blocks()[0].status, map_status::kFinished);
  EXPECT_EQ(map.Blocks()[0].size, 3 * kMiB);
}

TEST(ImagingCopy, AStoppedCopyGoesOnWhereItStopped) {
  FaultyDisk disk(5 * kMiB + 512, {});
  const ImageSource source = ResolveImageSource(*disk.disk);
  const auto view = disk.Open(source);
  TempDir dir;
  const std::string image = dir.File("copy.img");
  const ImagingRequest request{view.get(), 0, 0, 0};
  // Two requests are let through and the third stops the copy, so at least 2 MiB (4096 sectors)
  // are done, but fewer than all 10241.
  CountingProgress stopping(2);
  ImagingResult result = CopyToFile(request, image, "test", stopping);
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.failed);
  EXPECT_LT(result.sectorsCopied, (5 * kMiB + 512) / SECTOR_SIZE);
  EXPECT_GE(result.sectorsCopied, 2 * kMiB / SECTOR_SIZE);
  ImagingMap map = ReadMap(image + ".map");
  EXPECT_EQ(map.currentStatus, map_status::kNonTried);
  // Exactly two blocks means that the finished part is one unbroken stretch from 0, whatever was
  // in flight at the stop.
  ASSERT_EQ(map.Blocks().size(), 2u);
  EXPECT_EQ(map.Blocks()[0].status, map_status::kFinished);
  EXPECT_EQ(map.Blocks()[0].size, result.sectorsCopied * SECTOR_SIZE);
  EXPECT_EQ(map.Blocks()[1].status, map_status::kNonTried);
  const uint64_t done = map.Blocks()[0].size;
  disk.device->TakeTouched();

  CountingProgress rest;
  result = CopyToFile(request, image, "test", rest);
  ASSERT_FALSE(result.failed) << result.error;
  EXPECT_FALSE(result.stopped);
  const std::vector<uint64_t> touched = disk.device->TakeTouched();
  // Has to hold before the next line, which dereferences the minimum and would be undefined for an
  // empty vector.
  ASSERT_FALSE(touched.empty());
  EXPECT_EQ(*std::min_element(touched.begin(), touched.end()), done / SECTOR_SIZE);
  EXPECT_TRUE(FileBytes(image) == disk.bytes);
}

TEST(ImagingCopy, MapsOfDdrescueAndOfVellumarAreEachOthersToFinish) {
  if (!test::HaveTool("ddrescue")) GTEST_SKIP() << "ddrescue (gddrescue) is not installed";
  TempDir dir;
  const std::string sourceFile = dir.File("source.bin");
  // Larger than the blocks in flight, so that a stop after the first block leaves some unread.
  FaultyDisk disk(16 * kMiB, {});
  {
    // The enclosing braces close the stream, so that all bytes are in the file before ddrescue
    // opens it.
    std::ofstream out(sourceFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(disk.bytes.data()), static_cast<std::streamsize>(disk.bytes.size()));
  }
  const ImageSource source = ResolveImageSource(*disk.disk);
  const auto view = disk.Open(source);
  const ImagingRequest request{view.get(), 0, 0, 0};

  // ddrescue copies the first 1000000 bytes; the imaging run reads only the rest.
  const std::string byDdrescue = dir.File("a.img");
  // The map is named after the image with ".map" added, since that is where the imaging run looks
  // for it.
  ASSERT_EQ(test::RunTool({"ddrescue", "-q", "-s", "1000000", sourceFile, byDdrescue, byDdrescue + ".map"}).status, 0);
  CountingProgress progress;
  ImagingResult result = CopyToFile(request, byDdrescue, "test", progress);
  ASSERT_FALSE(result.failed) << result.error;
  const std::vector<uint64_t> touched = disk.device->TakeTouched();
  // 1000000 / 512 is 1953 with 64 bytes over. The boundary falls inside sector 1953, so that
  // sector is read again as a whole.
  EXPECT_EQ(*std::min_element(touched.begin(), touched.end()), 1000000 / SECTOR_SIZE);
  EXPECT_TRUE(FileBytes(byDdrescue) == disk.bytes);

  // A stopped imaging run, finished by ddrescue.
  const std::string byVellumar = dir.File("b.img");
  CountingProgress stopping(1);
  result = CopyToFile(request, byVellumar, "test", stopping);
  // If the copy had run to its end, ddrescue would have nothing left to finish and the checks
  // below would prove nothing.
  ASSERT_TRUE(result.stopped);
  const test::ToolResult rescue = test::RunTool({"ddrescue", "-q", sourceFile, byVellumar, byVellumar + ".map"});
  EXPECT_EQ(rescue.status, 0) << rescue.err;
  EXPECT_EQ(test::Sha256(byVellumar), test::Sha256(sourceFile));
  EXPECT_EQ(test::RunTool({"ddrescuelog", "--done-status", byVellumar + ".map"}).status, 0);
}

TEST(ImagingCopy, RefusesWhatWouldOverwriteOrMismatch) {
  FaultyDisk disk(kMiB, {});
  const auto view = disk.Open(ResolveImageSource(*disk.disk));
  const ImagingRequest request{view.get(), 0, 0, 0};
  TempDir dir;
  CountingProgress progress;

  // An existing image without a map is refused, and its content must stay as it was.
  const std::string existing = dir.File("existing.img");
  WriteText(existing, "keep me");
  ImagingResult result = CopyToFile(request, existing, "test", progress);
  EXPECT_TRUE(result.failed);
  EXPECT_EQ(test::ReadFile(existing), "keep me");

  // The link points to a file that doesn't exist. The copy must not create that file by writing
  // through the link.
  const std::string link = dir.File("link.img");
  std::filesystem::create_symlink(dir.File("elsewhere.img"), link);
  EXPECT_TRUE(CopyToFile(request, link, "test", progress).failed);
  EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere.img")));

  // A map whose image is absent is refused, and no image is created for it.
  const std::string orphan = dir.File("orphan.img");
  WriteText(orphan + ".map", "0x0 ?\n0x0 0x100000 ?\n");
  EXPECT_TRUE(CopyToFile(request, orphan, "test", progress).failed);
  EXPECT_FALSE(std::filesystem::exists(orphan));

  const std::string garbage = dir.File("garbage.img");
  WriteText(garbage, "x");
  WriteText(garbage + ".map", "not a map\n");
  EXPECT_TRUE(CopyToFile(request, garbage, "test", progress).failed);

  // A map that gives more as finished than the image holds.
  const std::string shortImage = dir.File("short.img");
  WriteText(shortImage, "x");
  // The map claims 0x100000 finished bytes (1 MiB) for an image of one byte.
  WriteText(shortImage + ".map", "0x100000 +\n0x0 0x100000 +\n");
  result = CopyToFile(request, shortImage, "test", progress);
  EXPECT_TRUE(result.failed);
  EXPECT_NE(result.error.find("shorter"), std::string::npos) << result.error;

  // The disk has sectors 0 to 2047, so a start of 2048 is the first one past its end.
  EXPECT_TRUE(CopyToFile(ImagingRequest{view.get(), 0, 2048, 0}, dir.File("past.img"), "test", progress).failed);
  EXPECT_FALSE(std::filesystem::exists(dir.File("past.img")));
  // A target start whose byte offset wraps round is refused before the target is opened.
  result = CopyToDisk(request, "/nonexistent", uint64_t{1} << 55, {}, progress);
  // 2^55 sectors of 512 bytes are 2^64 bytes, which wraps to 0. The path doesn't exist, so this
  // message rather than one about opening shows which check came first.
  EXPECT_NE(result.error.find("too large"), std::string::npos) << result.error;
}

}  // namespace
}  // namespace vellumar
