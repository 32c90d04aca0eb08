// The session the commands share: loading the set, choosing the volume, reading it.
#include "cli/session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli_run.h"
#include "support/temp_dir.h"

namespace vellumar::cli {
namespace {
using test::SampleImage;
using test::TempDir;

// Runs Session against real images in the order the commands need: build a CliContext, Load() the
// images, SelectVolume() from the volume text, then OpenView() on the result and read. A refused
// choice is checked by its exit status, an accepted one by its start sector, name or label. Bytes
// read through a view are compared with the raw image or with a recorded SHA-256.
CliContext WithImages(std::vector<std::string> images, std::string volume = {}) {
  CliContext c;
  c.images = std::move(images);
  c.volume = std::move(volume);
  return c;
}

// The outcome of one selection: a volume with status still 0, or no volume and the exit status
// that SelectVolume stored.
struct Choice {
  std::optional<VolumeRef> volume;
  int status = 0;
};

Choice Select(Session& session) {
  Choice c;
  c.volume = session.SelectVolume(c.status);
  return c;
}

TEST(Session, ChoosesByNameIndexOrAlone) {
  const std::string sample = SampleImage("sample.img");
  NullMessages messages;
  // The table separates two failures: kExitUsage when the choice is ambiguous (no name among three
  // volumes, or a name present in both copies), kExitFailed when nothing matches. DISK:INDEX
  // counts from zero and is not the number in the name: 0:1 starts at 131072, while Partition2
  // starts at 77824.
  struct Case {
    std::vector<std::string> images;
    std::string vol;
    int status;            // 0: chosen
    uint64_t startSector;  // of the chosen volume
  } cases[] = {
      {{sample}, "", kExitUsage, 0},  // three volumes and no --vol
      {{sample}, "Partition2", 0, 77824},
      {{sample}, "0:1", 0, 131072},
      {{sample}, "0:3", kExitFailed, 0},
      {{sample}, "1:0", kExitFailed, 0},
      {{sample}, "Partition9", kExitFailed, 0},
      {{sample}, "0:", kExitFailed, 0},                 // not DISK:INDEX: a name nobody has
      {{sample, sample}, "Partition0", kExitUsage, 0},  // in both copies: not unique
      {{sample, sample}, "1:0", 0, 2048},
      {{SampleImage("sample-gpt.img")}, "archive(NTFS)3", 0, 63488},
  };
  for (const Case& c : cases) {
    const CliContext context = WithImages(c.images, c.vol);
    Session session(context, messages);
    ASSERT_EQ(session.Load(), 0);
    const Choice chosen = Select(session);
    EXPECT_EQ(chosen.volume.has_value(), c.status == 0) << c.vol;
    if (c.status != 0) {
      EXPECT_EQ(chosen.status, c.status) << c.vol;
    } else if (chosen.volume) {
      // Stops before the dereference below if the choice is not a partition.
      ASSERT_TRUE(chosen.volume->partition);
      EXPECT_EQ(chosen.volume->partition->startSector, c.startSector) << c.vol;
    }
  }
}

TEST(Session, TheOnlyVolumeNeedsNoName) {
  TempDir dir;
  const std::string image = dir.File("whole.img");
  // 16 MiB without a partition table: mkfs.vfat puts the file system at the first byte, and it is
  // still listed, as Partition0.
  test::MakeSparseFile(image, 16 << 20);
  ASSERT_EQ(test::RunTool({"mkfs.vfat", "-F", "16", "-n", "WHOLE", image}).status, 0);
  const CliContext context = WithImages({image});
  NullMessages messages;
  Session session(context, messages);
  ASSERT_EQ(session.Load(), 0);
  const Choice chosen = Select(session);
  ASSERT_TRUE(chosen.volume);
  EXPECT_EQ(chosen.volume->Name(), "Partition0");
  EXPECT_EQ(chosen.volume->partition->label, "WHOLE");
}

TEST(Session, PartitionViewReadsThePartitionsBytes) {
  const std::string sample = SampleImage("sample.img");
  const CliContext context = WithImages({sample}, "Partition2");
  NullMessages messages;
  Session session(context, messages);
  ASSERT_EQ(session.Load(), 0);
  int status = 0;
  const auto volume = session.SelectVolume(status);
  ASSERT_TRUE(volume);
  const auto view = session.OpenView(*volume, status);
  ASSERT_TRUE(view);
  // 53248 sectors from 77824 end at 131072, exactly where the volume chosen as 0:1 above begins.
  EXPECT_EQ(view->Size(), 53248u * 512);
  std::vector<std::byte> got(8192);
  ASSERT_TRUE(view->Read(0, got).ok);
  std::ifstream in(sample, std::ios::binary);
  // Reads the same 8192 bytes straight from the image file, bypassing Session, so a view shifted
  // by even one sector would differ.
  in.seekg(77824 * 512);
  std::vector<std::byte> want(8192);
  in.read(reinterpret_cast<char*>(want.data()), static_cast<std::streamsize>(want.size()));
  EXPECT_EQ(got, want);
  // The XFS superblock magic shows that the matching bytes are the start of the file system and
  // not two equal runs of zeros.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data()), 4), "XFSB");
}

// LVM2 logical volumes are chosen by name (alone or GROUP/NAME) and read through their
// segments; every byte agrees with what lvm2 wrote (the fixture's SHA-256 of each volume).
TEST(Session, LogicalVolumesReadByteExact) {
  TempDir dir;
  const std::vector<std::string> images = test::LvmFixtureImages(dir);
  const nlohmann::json manifest = test::LvmFixtureManifest();
  NullMessages messages;
  for (const std::string name : {"lin", "vgfix/str", "far", "xfs", "mir"}) {
    const CliContext context = WithImages(images, name);
    Session session(context, messages);
    ASSERT_EQ(session.Load(), 0);
    int status = 0;
    const auto volume = session.SelectVolume(status);
    ASSERT_TRUE(volume) << name << " " << status;
    ASSERT_TRUE(volume->logicalVolume);
    const auto view = session.OpenView(*volume, status);
    ASSERT_TRUE(view) << name;
    // Holds the whole volume in memory, so the fixture's volumes have to stay small.
    std::vector<std::byte> bytes(view->Size());
    const ReadOutcome read = view->Read(0, bytes);
    EXPECT_TRUE(read.ok);
    // Checked apart from ok, so that a read reporting missing bytes fails here with its own
    // message.
    EXPECT_EQ(read.missingBytes, 0u);
    const std::string out = dir.File("volume.bin");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Sha256 reads it.
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The key is the volume's own name, not the requested text, which may carry a group as in
    // "vgfix/str".
    EXPECT_EQ(test::Sha256(out), manifest["sha256"][volume->logicalVolume->name]) << name;
  }
}

}  // namespace
}  // namespace vellumar::cli
