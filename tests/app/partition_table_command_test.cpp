// The partition-table tools of the GUI on copies of the search fixture (an sfdisk-made MBR
// disk): the chooser and its refusals, backup, zero and restore through the command with the
// confirmation answered, a backup refused on another disk, and the rebuild list writing the
// ticked volumes as sfdisk reads them back.
#include "app/partition_table_command.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "app/disk_list_model.h"
#include "app/disk_list_window.h"
#include "app/main_frame.h"
#include "app/part_table_operator_dialog.h"
#include "app/rebuild_table_dialog.h"
#include "app_test_support.h"

namespace vellumar::test::app {
namespace {

using namespace vellumar::app;
namespace fs = std::filesystem;

// Unpacks the compressed fixture under the given name in the test's own directory, so each test
// may damage its copy. The two paths follow the script as "$0" and "$1" and are quoted there, so
// spaces in them do no harm. A failed unpack is recorded by EXPECT only: the path is still
// returned.
std::string Fixture(const TempDir& dir, const std::string& name) {
  const std::string image = dir.File(name);
  EXPECT_EQ(RunTool({"sh", "-c", "xz -dc \"$0\" > \"$1\"",
                     std::string(VELLUMAR_SOURCE_DIR) + "/tests/fixtures/search/search-mbr.img.xz", image})
                .status,
            0);
  return image;
}

void ZeroSector(const std::string& image, uint64_t sector) {
  // in together with out opens the existing file as it is; out alone would truncate the image to
  // nothing.
  std::fstream out(image, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(static_cast<std::streamoff>(sector * 512));
  out.write(std::string(512, '\0').data(), 512);
}

class PartitionTableCommandTest : public FrameTest {
 protected:
  const DiskRow* Disk(const std::string& image) {
    EXPECT_TRUE(frame_->OpenImage(QString::fromStdString(image)));
    CDiskListModel& disks = *frame_->DiskListWindow()->Model();
    // The image just opened is taken to be the last top-level row, so this must be read before
    // another disk is opened. The row belongs to the model.
    return disks.RowAt(disks.index(disks.DiskCount() - 1, 0));
  }
  CPartitionTableCommand& Command() { return *frame_->PartitionTable(); }
};

TEST_F(PartitionTableCommandTest, ChooserAndRefusals) {
  TempDir dir;
  const DiskRow* disk = Disk(Fixture(dir, "disk.img"));
  BoxRecorder boxes;
  // No choice: the chooser's own message.
  WhenShown<CPartTableOperator>([](CPartTableOperator& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("分区表操作"));
    for (auto c : {CPartTableOperator::kBackup, CPartTableOperator::kRestore, CPartTableOperator::kRebuild})
      EXPECT_FALSE(d.Button(c)->isChecked());
    d.accept();
  });
  // The answer has to be registered before this call, which brings up the dialog it waits for.
  Command().Command(disk);
  EXPECT_TRUE(boxes.Saw(QStringLiteral("请选择分区操作类型！")));
  // No row, and a volume row instead of a disk.
  const struct {
    // The second case needs a disk whose table is still intact, since front() on an empty child
    // list is undefined.
    const DiskRow* row;
    const char* text;
  } refused[] = {{nullptr, "没有选择磁盘"}, {disk->children.front().get(), "没有正确选择磁盘"}};
  for (const auto& c : refused) {
    // One recorder serves both cases; without clearing, a message from the first could satisfy the
    // second.
    boxes.boxes.clear();
    EXPECT_FALSE(Command().Backup(c.row, QString::fromStdString(dir.File("never.img"))));
    EXPECT_TRUE(boxes.Saw(QString::fromUtf8(c.text))) << c.text;
  }
  EXPECT_FALSE(fs::exists(dir.File("never.img")));
}

TEST_F(PartitionTableCommandTest, BackupZeroRestoreOnlyOntoItsOwnDiskAndOnlyWhenConfirmed) {
  TempDir dir, elsewhere;
  const std::string image = Fixture(dir, "disk.img");
  // Taken before anything is written, this hash of the whole image is what the restored disk is
  // held against, so a restore that also changed bytes elsewhere would show.
  const std::string original = Sha256(image);
  const DiskRow* disk = Disk(image);
  const QString backup = QString::fromStdString(dir.File("table.img"));
  {
    BoxRecorder boxes;
    ASSERT_TRUE(Command().Backup(disk, backup));
    EXPECT_TRUE(boxes.Saw(QStringLiteral("备份成功")));
  }
  ZeroSector(image, 0);
  {
    BoxRecorder cancel(false);
    EXPECT_FALSE(Command().Restore(disk, backup));
    EXPECT_NE(Sha256(image), original) << "answered Cancel: nothing written";
  }
  {
    BoxRecorder ok(true);
    ASSERT_TRUE(Command().Restore(disk, backup));
    EXPECT_TRUE(ok.Saw(QStringLiteral("恢复成功")));
    ASSERT_FALSE(ok.boxes.empty());
    EXPECT_EQ(ok.boxes.front().caption, QStringLiteral("警告")) << "what will be written is shown first";
  }
  EXPECT_EQ(Sha256(image), original);

  const std::string other = Fixture(elsewhere, "other.img");
  ZeroSector(other, 0);
  // The image now holds the same bytes disk.img had when its restore was accepted, so the refusal
  // has to rest on more than the image's present content.
  const std::string otherBefore = Sha256(other);
  // Confirmations are answered with yes here, so a false result cannot come from a cancelled
  // warning.
  BoxRecorder boxes(true);
  EXPECT_FALSE(Command().Restore(Disk(other), backup));
  EXPECT_TRUE(boxes.Saw(QStringLiteral("备份信息与磁盘不对应")));
  EXPECT_EQ(Sha256(other), otherBefore);
}

TEST_F(PartitionTableCommandTest, RebuildListWritesTheTickedVolumes) {
  TempDir dir;
  const std::string image = Fixture(dir, "disk.img");
  const DiskRow* disk = Disk(image);
  const std::vector<RebuildRow> rows = RebuildRows(*disk->disk);
  // The table's NTFS and two FAT32 volumes; XFS and ext4 get no row.
  ASSERT_EQ(rows.size(), 3u);
  CRebuildParTable dialog(nullptr, rows);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("重建分区表"));
  EXPECT_EQ(dialog.List()->headerItem()->text(2), QStringLiteral("起始位置(sec)"));
  EXPECT_EQ(dialog.List()->topLevelItem(1)->text(1), QStringLiteral("FATONE"));
  EXPECT_EQ(dialog.List()->topLevelItem(1)->text(4), QStringLiteral("逻辑"));
  dialog.List()->topLevelItem(0)->setCheckState(0, Qt::Checked);
  dialog.List()->topLevelItem(2)->setCheckState(0, Qt::Checked);
  const std::vector<std::size_t> ticked = dialog.Ticked();
  // Ticked() gives the partition value of each ticked row, which is what WriteRebuild takes, not
  // the row's position in the list.
  EXPECT_EQ(ticked, (std::vector<std::size_t>{rows[0].partition, rows[2].partition}));

  BoxRecorder boxes(true);
  // The refusal must leave the disk usable: the next write goes to the same object.
  EXPECT_FALSE(Command().WriteRebuild(*disk->disk, {0, 1, 2, 3, 4}));
  EXPECT_TRUE(boxes.Saw(QStringLiteral("选择错误，请从新选择")));
  ASSERT_TRUE(Command().WriteRebuild(*disk->disk, ticked));
  const ToolResult dump = RunTool({"sfdisk", "--json", image});
  ASSERT_EQ(dump.status, 0) << dump.err;
  const auto partitions = nlohmann::json::parse(dump.out)["partitiontable"]["partitions"];
  // sfdisk lists an extended container as an entry of its own, so a count of two means that the
  // second FAT32, a logical volume before, now has a primary entry.
  ASSERT_EQ(partitions.size(), 2u) << dump.out;
  // Entries from the table keep the table's lengths.
  EXPECT_EQ(partitions[0]["start"], 63);
  // 63 + 32067 = 32130, the end of the second cylinder at 255 heads and 63 sectors. A length taken
  // from the NTFS volume itself would be 32066.
  EXPECT_EQ(partitions[0]["size"], 32067);
  EXPECT_EQ(partitions[1]["start"], 112518);
  EXPECT_EQ(partitions[1]["type"], "b");
}

}  // namespace
}  // namespace vellumar::test::app
