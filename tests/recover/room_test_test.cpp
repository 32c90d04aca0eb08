// The free-space test: the two equality rules, the refusal texts, and the volume asked.
#include "recover/room_test.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace vellumar {
namespace {

TEST(RoomTest, SingleSaveRefusesAnEqualTotalABatchAcceptsIt) {
  const struct {
    uint64_t total, available;
    SaveMode mode;
    bool room;
  } cases[] = {
      {999, 1000, SaveMode::kSingle, true},   {1000, 1000, SaveMode::kSingle, false},
      {1001, 1000, SaveMode::kSingle, false}, {999, 1000, SaveMode::kBatch, true},
      {1000, 1000, SaveMode::kBatch, true},   {1001, 1000, SaveMode::kBatch, false},
      {0, 0, SaveMode::kBatch, true},         {0, 0, SaveMode::kSingle, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasRoom(c.total, c.available, c.mode), c.room)
        << c.total << " / " << c.available << (c.mode == SaveMode::kBatch ? " batch" : " single");
  }
}

TEST(RoomTest, RefusalTexts) {
  EXPECT_EQ(NoRoomText(1500, SaveMode::kSingle).Source(), "即将保存 1.5 KB,磁盘空间不够！");
  EXPECT_EQ(NoRoomText(3ull << 20, SaveMode::kSingle).Source(), "即将保存 3.0 MB,磁盘空间不够！");
  EXPECT_EQ(NoRoomText(2ull << 30, SaveMode::kSingle).Source(), "即将保存 2.0 GB,磁盘空间不够！");
  EXPECT_EQ(NoRoomText(2ull << 30, SaveMode::kBatch).Source(), "目标盘剩余空间不足，请重新选择盘!");
  EXPECT_EQ(BatchTotalText(1536).Source(), "本次保存 1536 Byte");
}

// A destination that does not exist yet is measured on the volume of its nearest ancestor:
// here a private tmpfs, so that nothing else changes its free space meanwhile.
TEST(RoomTest, AvailableBytesOfAFolderNotYetMade) {
  test::TempDir dir;
  const std::string point = dir.File("mnt");
  std::filesystem::create_directories(point);
  if (geteuid() != 0 || ::mount("tmpfs", point.c_str(), "tmpfs", 0, "size=4m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs";
  { std::ofstream(point + "/used") << std::string(1u << 20, 'u'); }
  struct statvfs st {};
  ASSERT_EQ(::statvfs(point.c_str(), &st), 0);
  const auto available = AvailableBytes(point + "/not/yet/made");
  ::umount(point.c_str());
  ASSERT_TRUE(available.has_value());
  EXPECT_EQ(*available, static_cast<uint64_t>(st.f_bavail) * st.f_frsize);
  EXPECT_EQ(*available, 3u << 20);
}

}  // namespace
}  // namespace vellumar
