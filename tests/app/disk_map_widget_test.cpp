// The disk map above the disk list, on the sample disks: a click on a segment selects its row,
// the selected row is outlined on the map, a double-click opens the volume, and the bars
// follow the disk list when images come and go, when a search adds found volumes and when a
// partition table is restored.
#include "app/disk_map_widget.h"

#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include "app/disk_list_window.h"
#include "app/partition_search_command.h"
#include "app/partition_table_command.h"
#include "app/volume_window.h"
#include "app_test_support.h"

namespace vellumar::test::app {
namespace {

using namespace vellumar::app;

class DiskMapTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    frame_->resize(1200, 800);
    frame_->show();
    ASSERT_TRUE(frame_->OpenImage(QString::fromStdString(SampleImage())));
  }
  CDiskListWindow& List() { return *frame_->DiskListWindow(); }
  CDiskMapWidget& Map() { return *List().Map(); }
  const DiskRow* Current() { return List().Model()->RowAt(List().Tree()->currentIndex()); }
  const DiskRow* Volume(int disk, const QString& fs) {
    for (const auto& child : List().Model()->RowAt(List().Model()->index(disk, 0))->children)
      if (child->texts[2] == fs) return child.get();
    return nullptr;
  }
  QColor Pixel(const QPoint& at) { return Map().grab().toImage().pixelColor(at); }
};

TEST_F(DiskMapTest, AClickSelectsTheRowAndTheSelectedRowIsOutlined) {
  ASSERT_EQ(Map().BarCount(), 1);
  const QColor highlight = Map().palette().color(QPalette::Highlight);
  for (const QString fs : {"FAT32", "NTFS", "SGI XFS"}) {
    const DiskRow* row = Volume(0, fs);
    ASSERT_TRUE(row) << fs.toStdString();
    const QRect segment = Map().RowRect(row);
    ASSERT_TRUE(segment.isValid()) << fs.toStdString();
    const QPoint edge(segment.left() + 2, segment.center().y());
    EXPECT_NE(Pixel(edge), highlight);
    QTest::mouseClick(&Map(), Qt::LeftButton, {}, segment.center());
    EXPECT_EQ(Current(), row) << fs.toStdString();
    // The properties pane shows the clicked volume, as after a click in the list.
    EXPECT_EQ(List().Properties()->item(1, 1)->text(), row->texts[0]);
    EXPECT_EQ(Map().Highlighted(), row);
    EXPECT_EQ(Pixel(edge), highlight) << fs.toStdString();
  }
  // To scale: the FAT32 (36 MiB) is wider than the XFS (26 MiB), wider than the NTFS (10 MiB).
  EXPECT_GT(Map().RowRect(Volume(0, "FAT32")).width(), Map().RowRect(Volume(0, "SGI XFS")).width());
  EXPECT_GT(Map().RowRect(Volume(0, "SGI XFS")).width(), Map().RowRect(Volume(0, "NTFS")).width());

  // The free space at the disk's end and the disk's name select the disk.
  const DiskRow* disk = List().Model()->RowAt(List().Model()->index(0, 0));
  const QRect bar = Map().RowRect(disk);
  QTest::mouseClick(&Map(), Qt::LeftButton, {}, QPoint(bar.right() - 2, bar.center().y()));
  EXPECT_EQ(Current(), disk);
  List().Select(disk->disk, Volume(0, "NTFS")->partition);
  QTest::mouseClick(&Map(), Qt::LeftButton, {}, QPoint(20, bar.center().y()));
  EXPECT_EQ(Current(), disk);

  // A selection made in the list moves the outline.
  List().Tree()->setCurrentIndex(List().Model()->IndexOf(Volume(0, "NTFS")));
  EXPECT_EQ(Map().Highlighted(), Volume(0, "NTFS"));
  const QRect ntfs = Map().RowRect(Volume(0, "NTFS"));
  EXPECT_EQ(Pixel(QPoint(ntfs.left() + 2, ntfs.center().y())), highlight);
  const QRect fat = Map().RowRect(Volume(0, "FAT32"));
  EXPECT_NE(Pixel(QPoint(fat.left() + 2, fat.center().y())), highlight);
}

TEST_F(DiskMapTest, TooltipsTellWhatASegmentHolds) {
  auto tip = [this](const QPoint& at) {
    QHelpEvent help(QEvent::ToolTip, at, Map().mapToGlobal(at));
    QCoreApplication::sendEvent(&Map(), &help);
    return QToolTip::text();
  };
  const QString xfs = tip(Map().RowRect(Volume(0, "SGI XFS")).center());
  for (const char* part : {"<b>Partition2</b>", "SGI XFS", "vellumarxfs", "77824", "53248", "26.0 MB"})
    EXPECT_TRUE(xfs.contains(QString::fromUtf8(part))) << xfs.toStdString() << " lacks " << part;
  const QRect bar = Map().RowRect(List().Model()->RowAt(List().Model()->index(0, 0)));
  // The free space after the NTFS: sectors 151552 to the end of the 80 MiB disk.
  const QString free = tip(QPoint(bar.right() - 2, bar.center().y()));
  EXPECT_TRUE(free.contains(QStringLiteral("151552")) && free.contains(QStringLiteral("12288"))) << free.toStdString();
}

TEST_F(DiskMapTest, ADoubleClickOnAnXfsSegmentOpensIt) {
  const QRect xfs = Map().RowRect(Volume(0, "SGI XFS"));
  QTest::mouseDClick(&Map(), Qt::LeftButton, {}, xfs.center());
  CVolumeWindow* volume = frame_->ActiveVolume();
  ASSERT_TRUE(volume);
  volume->WaitIdle();
  EXPECT_EQ(frame_->Tabs()->tabText(1), QStringLiteral("Partition2"));
  volume->StopAndWait();
}

TEST_F(DiskMapTest, BarsFollowImagesAndFoundVolumes) {
  const std::string gpt = std::string(VELLUMAR_BINARY_DIR) + "/samples/sample-gpt.img";
  ASSERT_TRUE(frame_->OpenImage(QString::fromStdString(gpt)));
  ASSERT_EQ(Map().BarCount(), 2);
  const DiskRow* esp = Volume(1, "FAT16");
  ASSERT_TRUE(esp);
  QTest::mouseClick(&Map(), Qt::LeftButton, {}, Map().RowRect(esp).center());
  EXPECT_EQ(Current(), esp);

  // The sector scan finds the sample's XFS and NTFS again: found volumes, below the bar.
  DiskInfo& sample = *List().Model()->RowAt(List().Model()->index(0, 0))->disk;
  const QRect bar = Map().RowRect(List().Model()->RowAt(List().Model()->index(0, 0)));
  const int barBottom = bar.bottom();
  ASSERT_TRUE(frame_->PartitionSearch()->StartScan(sample, 0, sample.sizeBytes / SECTOR_SIZE, QStringLiteral("scan")));
  ASSERT_TRUE(WaitFor([this] { return !frame_->PartitionSearch()->Running(); }));
  int found = 0;
  for (const auto& child : List().Model()->RowAt(List().Model()->index(0, 0))->children) {
    if (child->partition->foundBySearch == 0) continue;
    ++found;
    const QRect segment = Map().RowRect(child.get());
    EXPECT_GT(segment.top(), bar.top() + 30) << child->texts[0].toStdString();  // under the table's lane
    QTest::mouseClick(&Map(), Qt::LeftButton, {}, segment.center());
    EXPECT_EQ(Current(), child.get());
  }
  EXPECT_EQ(found, 2);
  EXPECT_GT(Map().RowRect(List().Model()->RowAt(List().Model()->index(0, 0))).bottom(), barBottom);

  emit List().closeImageRequested(List().Model()->RowAt(List().Model()->index(1, 0))->disk);
  EXPECT_EQ(Map().BarCount(), 1);
}

TEST_F(DiskMapTest, ARestoredTableIsReadAgainListedAndMapped) {
  TempDir dir;
  const std::string image = UnpackFixture(dir, "search", "search-mbr");
  ASSERT_FALSE(image.empty());
  CDiskListModel& model = *List().Model();
  auto last = [&model] { return model.RowAt(model.index(model.DiskCount() - 1, 0)); };
  ASSERT_TRUE(frame_->OpenImage(QString::fromStdString(image)));
  const QString backup = QString::fromStdString(dir.File("table.img"));
  {
    BoxRecorder boxes;
    ASSERT_TRUE(frame_->PartitionTable()->Backup(last(), backup));
  }
  const std::size_t volumes = last()->children.size();
  ASSERT_GT(volumes, 0u);
  // The table lost: the image opens without volumes, its bar one free gap.
  emit List().closeImageRequested(last()->disk);
  WriteAt(image, 0, std::string(512, '\0'));
  ASSERT_TRUE(frame_->OpenImage(QString::fromStdString(image)));
  ASSERT_TRUE(last()->children.empty());
  {
    BoxRecorder ok(true);
    ASSERT_TRUE(frame_->PartitionTable()->Restore(last(), backup));
    EXPECT_TRUE(ok.Saw(QStringLiteral("恢复成功")));
  }
  // Read again from the restored table: listed, drawn on the map, the disk selected.
  ASSERT_EQ(last()->children.size(), volumes);
  for (const auto& child : last()->children) {
    const QRect segment = Map().RowRect(child.get());
    EXPECT_TRUE(segment.isValid()) << child->texts[0].toStdString();
    EXPECT_LT(segment.width(), Map().RowRect(last()).width());
  }
  EXPECT_EQ(Current(), last());
}

}  // namespace
}  // namespace vellumar::test::app
