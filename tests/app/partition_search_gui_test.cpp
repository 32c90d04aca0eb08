// The lost-partition search and the regions of the GUI, on copies of the search fixture (an
// sfdisk-made MBR disk: NTFS, two FAT32, XFS, ext4) whose table and boot sectors the tests
// destroy: the parameter and result dialogs, the volumes found listed in the disk tree once
// however often the search runs, the sector scan of a whole disk and of one partition, an
// XFS found by its secondary superblock opened and its files saved byte-exact; the region
// dialog's units and limits, regions over each volume opened with their engines, and the
// file-system choice of a region nobody recognised.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/create_region_dialog.h"
#include "app/disk_list_model.h"
#include "app/disk_list_window.h"
#include "app/folder_tree_model.h"
#include "app/main_frame.h"
#include "app/partition_search_command.h"
#include "app/partition_search_info_dialog.h"
#include "app/progress_dialog.h"
#include "app/search_disk_part_dialog.h"
#include "app/select_fs_dialog.h"
#include "app/volume_window.h"
#include "app_test_support.h"
#include "tools/search_fixture.h"

namespace vellumar::test::app {
namespace {

using namespace vellumar::app;
namespace fs = std::filesystem;

constexpr uint64_t kNtfsStart = 63;
constexpr uint64_t kFatOneStart = 32193;
constexpr uint64_t kFatTwoStart = 112518;
constexpr uint64_t kXfsStart = 192843;
constexpr uint64_t kXfsSectors = 80256;
constexpr uint64_t kDiskSectors = 305235;

// A file of the XFS volume the tests write: its path and content.
struct XfsFile {
  std::string path;
  std::string content;
};

std::vector<XfsFile> XfsFiles() {
  std::string big(300000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
  return {{"a.bin", big}, {"docs/notes.txt", "what the search found\n"}, {"docs/empty", ""}};
}

// The fixture with its XFS volume made again by mkfs.xfs from a prototype holding XfsFiles
// (same size, two allocation groups, same label), and the sectors named zeroed.
std::string DiskWithFiles(const TempDir& dir, std::initializer_list<uint64_t> zeroed,
                          const std::vector<uint64_t>& alsoZeroed = {}) {
  const std::string disk = UnpackDamaged(dir, "search/search-mbr.img.xz", {});
  std::ofstream proto(dir.File("proto"));
  proto << "/dev/null\n0 0\nd--755 0 0\n";
  bool inDocs = false;
  const std::vector<XfsFile> files = XfsFiles();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const XfsFile& f = files[i];
    const std::string source = dir.File("src" + std::to_string(i));
    std::ofstream(source, std::ios::binary) << f.content;
    if (f.path.rfind("docs/", 0) == 0 && !inDocs) {
      proto << "docs d--755 0 0\n";
      inDocs = true;
    }
    proto << fs::path(f.path).filename().string() << " ---644 0 0 " << source << "\n";
  }
  proto << "$\n$\n";
  proto.close();
  const std::string volume = dir.File("xfs.img");
  EXPECT_EQ(RunTool({"truncate", "-s", std::to_string(80262 * 512), volume}).status, 0);
  EXPECT_EQ(RunTool({"env", "TEST_DIR=1", "TEST_DEV=1", "QA_CHECK_FS=1", "mkfs.xfs", "-q", "-f", "-L", "searchxfs", "-d",
                     "agcount=2", "-p", dir.File("proto"), volume})
                .status,
            0);
  EXPECT_EQ(RunTool({"dd", "if=" + volume, "of=" + disk, "bs=512", "seek=" + std::to_string(kXfsStart), "conv=notrunc",
                     "status=none"})
                .status,
            0);
  std::fstream out(disk, std::ios::in | std::ios::out | std::ios::binary);
  std::vector<uint64_t> all(zeroed);
  all.insert(all.end(), alsoZeroed.begin(), alsoZeroed.end());
  for (const uint64_t s : all) {
    out.seekp(static_cast<std::streamoff>(s * 512));
    out.write(std::string(512, '\0').data(), 512);
  }
  return disk;
}

class PartitionSearchGuiTest : public FrameTest {
 protected:
  CDiskListModel& Disks() { return *frame_->DiskListWindow()->Model(); }
  const DiskRow* Disk(const std::string& image) {
    EXPECT_TRUE(frame_->OpenImage(QString::fromStdString(image)));
    return Disks().RowAt(Disks().index(Disks().DiskCount() - 1, 0));
  }
  const DiskRow* LastDisk() { return Disks().RowAt(Disks().index(Disks().DiskCount() - 1, 0)); }
  // The volume rows of the last disk: start sector → file-system column.
  std::multimap<uint64_t, QString> VolumeRows() {
    std::multimap<uint64_t, QString> rows;
    for (const auto& child : LastDisk()->children) rows.emplace(child->partition->startSector, child->texts[2]);
    return rows;
  }
  const DiskRow* RowAt(uint64_t start) {
    for (const auto& child : LastDisk()->children)
      if (child->partition && child->partition->startSector == start) return child.get();
    return nullptr;
  }
  void Select(const DiskRow* row) { frame_->DiskListWindow()->Tree()->setCurrentIndex(Disks().IndexOf(row)); }
  CPartitionSearchCommand& Search() { return *frame_->PartitionSearch(); }
  bool SearchEnds() {
    return WaitFor([this] { return !Search().Running(); });
  }
  CVolumeWindow* OpenByDoubleClick(const DiskRow* row) {
    const QModelIndex index = Disks().IndexOf(row);
    frame_->Tabs()->setCurrentIndex(0);
    Select(row);
    emit frame_->DiskListWindow()->Tree()->doubleClicked(index);
    return frame_->ActiveVolume();
  }
  // Every file of the volume saved; each of XfsFiles byte for byte.
  void ExpectXfsFilesSaved(CVolumeWindow* w) {
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([w] { return !w->Working(); }));
    ASSERT_EQ(w->VolumeKind(), FsKind::kXfs);
    w->SetAllChecked(true);
    TempDir out;
    w->SaveCheckedTo(false, QString::fromStdString(out.path().string()));
    ASSERT_TRUE(WaitFor([w] { return !w->Working(); }));
    for (const XfsFile& f : XfsFiles()) {
      SCOPED_TRACE(f.path);
      const fs::path saved = out.path() / f.path;
      ASSERT_TRUE(fs::exists(saved));
      TempDir expected;
      std::ofstream(expected.File("x"), std::ios::binary) << f.content;
      EXPECT_EQ(Sha256(saved.string()), Sha256(expected.File("x")));
    }
  }
};

TEST(SearchDialogs, SizeTextsAndTheParameterDialog) {
  EnsureApplication();
  const struct {
    uint64_t sectors;
    const char* text;
  } sizes[] = {{80256, "39.2 MB (80256sec)"},
               {100, "50.0 KB (100sec)"},
               {0, "0.0 KB (0sec)"},
               {2097152, "1.0 GB (2097152sec)"},
               {209715, "102.4 MB (209715sec)"},
               {209716, "0.1 GB (209716sec)"}};
  for (const auto& s : sizes) EXPECT_EQ(SearchSizeText(s.sectors), QString::fromUtf8(s.text)) << s.sectors;

  // The disk's head count selects its item, or is added as a seventh.
  CSearchDiskPart listed(nullptr, 64);
  EXPECT_EQ(listed.windowTitle(), QStringLiteral("扫描丢失磁盘分区"));
  ASSERT_EQ(listed.HeadsBox()->count(), 6);
  EXPECT_EQ(listed.HeadsBox()->currentText(), QStringLiteral("64"));
  EXPECT_EQ(listed.Heads(), 64u);
  EXPECT_EQ(listed.Unit(), SearchUnit::kCylinder);
  listed.UnitButton(SearchUnit::kSector)->click();
  EXPECT_EQ(listed.Unit(), SearchUnit::kSector);
  CSearchDiskPart own(nullptr, 15);
  ASSERT_EQ(own.HeadsBox()->count(), 7);
  EXPECT_EQ(own.HeadsBox()->currentIndex(), 6);
  EXPECT_EQ(own.Heads(), 15u);
}

// The geometry search from the main frame on a disk whose table and FATTWO's first boot
// sector are gone: the dialogs, the rows of the result dialog, the volumes at their true
// starts in the tree; a second search adds nothing; the sector scan then adds the XFS,
// found by its secondary superblock, which opens with a double-click and saves its files.
TEST_F(PartitionSearchGuiTest, SearchesListWhatTheyFindOnceAndTheFoundXfsOpens) {
  TempDir dir;
  const DiskRow* disk = Disk(DiskWithFiles(dir, {kFatTwoStart, kXfsStart}, PartitionTableSectors()));
  ASSERT_TRUE(disk->children.empty());
  BoxRecorder boxes;
  Select(disk);
  WhenShown<CSearchDiskPart>([](CSearchDiskPart& d) {
    EXPECT_EQ(d.HeadsBox()->currentText(), QStringLiteral("255"));
    EXPECT_TRUE(d.UnitButton(SearchUnit::kCylinder)->isChecked());
    d.accept();
  });
  frame_->Action(kSearchPartitions)->trigger();
  ASSERT_TRUE(Search().Running());
  EXPECT_TRUE(Search().ResultDialog()->isVisible());
  EXPECT_EQ(Search().ResultDialog()->windowTitle(), QStringLiteral("扫描分区"));
  // One search at a time.
  EXPECT_FALSE(Search().StartGeometry(*disk->disk, SearchUnit::kCylinder, 255));
  EXPECT_TRUE(boxes.Saw(QStringLiteral("等待当前操作完成！")));
  ASSERT_TRUE(SearchEnds());
  EXPECT_FALSE(Search().ResultDialog()->isVisible());

  QTreeWidget* list = Search().ResultDialog()->List();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  const QStringList expectedRows[] = {
      {"NTFS", "SEARCHNTFS", "0,1,1", "15.7 MB (32066sec)", "主"},
      {"FAT32", "FATONE", "2,1,1", "39.2 MB (80256sec)", "逻辑"},
      {"FAT32", "FATTWO", "7,1,1", "39.2 MB (80256sec)", "逻辑"},
  };
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(list->topLevelItem(r)->text(c), expectedRows[r][c]) << r << "," << c;
  const std::multimap<uint64_t, QString> found = {
      {kNtfsStart, "NTFS"}, {kFatOneStart, "FAT32"}, {kFatTwoStart, "FAT32"}};
  EXPECT_EQ(VolumeRows(), found);
  EXPECT_EQ(frame_->StatusPane(0), QStringLiteral("扫描结束：找到 3 个分区"));

  // Again, with the disk row's context command's path: nothing twice.
  WhenShown<CSearchDiskPart>([](CSearchDiskPart& d) { d.accept(); });
  Search().GeometryCommand(LastDisk());
  ASSERT_TRUE(SearchEnds());
  EXPECT_EQ(VolumeRows(), found);

  // The sector scan of the whole disk (Ctrl+Alt+S) finds the XFS too, and nothing twice.
  Select(LastDisk());
  frame_->Action(kScanDisk)->trigger();
  EXPECT_EQ(Search().ProgressDialog()->windowTitle(), QStringLiteral("全盘扫描"));
  ASSERT_TRUE(SearchEnds());
  std::multimap<uint64_t, QString> all = found;
  all.emplace(kXfsStart, "SGI XFS");
  EXPECT_EQ(VolumeRows(), all);
  const DiskRow* xfs = RowAt(kXfsStart);
  ASSERT_NE(xfs, nullptr);
  EXPECT_EQ(xfs->partition->sectorCount, kXfsSectors);
  EXPECT_EQ(xfs->texts[1], QStringLiteral("searchxfs"));
  ExpectXfsFilesSaved(OpenByDoubleClick(xfs));
  // The NTFS volume found opens like a partition with Ctrl+N.
  frame_->Tabs()->setCurrentIndex(0);
  Select(RowAt(kNtfsStart));
  frame_->Action(kNewDocument)->trigger();
  ASSERT_NE(frame_->ActiveVolume(), nullptr);
  EXPECT_EQ(frame_->ActiveVolume()->VolumeKind(), FsKind::kNtfs);
  ASSERT_TRUE(WaitFor([this] { return !frame_->ActiveVolume()->Working(); }));
  // The one error said is the XFS engine's about the superblock that is gone.
  for (const BoxRecorder::Box& b : boxes.boxes) {
    if (b.caption == QStringLiteral("error")) {
      EXPECT_EQ(b.text, QStringLiteral("超级块信息获取开错误,搜索超级块。"));
    }
  }
}

// "分区扫描" over a listed XFS partition whose primary superblock is gone: the range's
// secondary superblock gives the volume's start; the refusals of the commands.
TEST_F(PartitionSearchGuiTest, PartitionScanAndRefusals) {
  TempDir dir;
  const DiskRow* disk = Disk(UnpackDamaged(dir, "search/search-mbr.img.xz", {kXfsStart}));
  const std::size_t listed = disk->children.size();
  BoxRecorder boxes;
  Search().PartitionScanCommand(RowAt(kXfsStart));
  EXPECT_EQ(Search().ProgressDialog()->windowTitle(), QStringLiteral("分区扫描"));
  ASSERT_TRUE(SearchEnds());
  ASSERT_EQ(LastDisk()->children.size(), listed + 1);
  const DiskRow* found = LastDisk()->children.back().get();
  EXPECT_EQ(found->partition->startSector, kXfsStart);
  EXPECT_EQ(found->partition->foundBySearch, 2u);
  EXPECT_EQ(found->texts[2], QStringLiteral("SGI XFS"));
  EXPECT_TRUE(boxes.boxes.empty());

  const struct {
    const char* what;
    std::function<void()> command;
    const char* message;
  } refusals[] = {
      {"no disk selected", [this] { frame_->DiskListWindow()->Tree()->setCurrentIndex({}); frame_->Action(kSearchPartitions)->trigger(); },
       "没有选择磁盘"},
      {"a volume row for the search", [this] { Search().GeometryCommand(RowAt(kNtfsStart)); }, "请正确选择磁盘"},
      {"a volume row for the region", [this] { frame_->CreateRegion(RowAt(kNtfsStart)); }, "请正确选择磁盘"},
      {"no volume for the partition scan", [this] { Search().PartitionScanCommand(LastDisk()); }, "请正确选择分区"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.what);
    boxes.boxes.clear();
    r.command();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("error"));
    EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8(r.message));
    EXPECT_FALSE(Search().Running());
  }
  // A region waits for the search.
  ASSERT_TRUE(Search().StartScan(*LastDisk()->disk, 0, 100, QStringLiteral("全盘扫描")));
  boxes.boxes.clear();
  frame_->CreateRegion(LastDisk());
  EXPECT_TRUE(boxes.Saw(QStringLiteral("等待当前操作完成！")));
  ASSERT_TRUE(SearchEnds());
}

TEST(RegionDialogs, UnitsEndSectorAndLimits) {
  EnsureApplication();
  const uint64_t disk = 4194304;  // 2 GiB
  const struct {
    const char* start;
    int startUnit;  // 0 Sec, 1 GB, 2 MB, 3 KB
    const char* size;
    int sizeUnit;
    const char* message;  // nullptr: accepted
    const char* startText;
    const char* endText;
  } cases[] = {
      {"2048", 0, "1", 1, nullptr, "2048", "2099200"},
      {"1.5", 1, "0", 0, nullptr, "3145728", "3145728"},
      {"1", 2, "3.75", 3, nullptr, "2048", "2055"},
      {"0", 0, "4194304", 0, nullptr, "0", "4194304"},
      {"1", 0, "4194304", 0, "数值填写过大，请改写！", "", ""},
      {"4194305", 0, "0", 0, "数值填写过大，请改写！", "", ""},
      {"abc", 0, "1", 0, "数值填写错误，请改写！", "", ""},
      {"-5", 0, "10", 0, "数值填写错误，请改写！", "", ""},
      {"10", 0, "", 0, "数值填写错误，请改写！", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " / " + c.size);
    BoxRecorder boxes;
    CCreateRegion dialog(nullptr, QStringLiteral("4194304 Sectors"), disk);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("创建区域"));
    EXPECT_EQ(dialog.DiskSizeLabel()->text(), QStringLiteral("4194304 Sectors"));
    ASSERT_EQ(dialog.StartUnit()->count(), 4);
    EXPECT_EQ(dialog.StartUnit()->currentText(), QStringLiteral("Sec"));
    dialog.StartEdit()->setText(QString::fromUtf8(c.start));
    dialog.StartUnit()->setCurrentIndex(c.startUnit);
    dialog.SizeEdit()->setText(QString::fromUtf8(c.size));
    dialog.SizeUnit()->setCurrentIndex(c.sizeUnit);
    dialog.show();
    dialog.accept();
    if (c.message) {
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_TRUE(boxes.Saw(QString::fromUtf8(c.message)));
      // What the operator typed stays to be corrected.
      EXPECT_EQ(dialog.StartEdit()->text(), QString::fromUtf8(c.start));
    } else {
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_TRUE(boxes.boxes.empty());
      EXPECT_EQ(dialog.startText, QString::fromUtf8(c.startText));
      EXPECT_EQ(dialog.sizeText, QString::fromUtf8(c.endText));
      EXPECT_EQ(dialog.StartEdit()->text(), QString::fromUtf8(c.startText));
      EXPECT_EQ(dialog.SizeEdit()->text(), QString::fromUtf8(c.endText));
    }
  }

  // The file-system choice shows and returns numbers beyond 2^31 unchanged.
  CSELECTFS choice(nullptr, 3000000000ull, 5000000000ull, 10000000000ull);
  EXPECT_EQ(choice.windowTitle(), QStringLiteral("选择文件系统"));
  QStringList items;
  for (int i = 0; i < choice.FileSystemBox()->count(); ++i) items << choice.FileSystemBox()->itemText(i);
  EXPECT_EQ(items, QStringList({"SGI XFS", "NTFS", "FAT32", "FAT16", "EXT"}));
  EXPECT_EQ(choice.StartEdit()->text(), QStringLiteral("3000000000"));
  choice.FileSystemBox()->setCurrentIndex(1);
  choice.accept();
  EXPECT_EQ(choice.result(), QDialog::Accepted);
  EXPECT_EQ(choice.startSector, 3000000000ull);
  EXPECT_EQ(choice.sectorCount, 5000000000ull);
  EXPECT_EQ(choice.fsName, QStringLiteral("NTFS"));
  BoxRecorder boxes;
  CSELECTFS beyond(nullptr, 9000000000ull, 2000000000ull, 10000000000ull);
  beyond.show();
  beyond.accept();
  EXPECT_TRUE(beyond.isVisible());
  EXPECT_TRUE(boxes.Saw(QStringLiteral("数值填写过大，请改写！")));
}

// Regions made through the dialog on a disk without its table: numbered after the last, each
// listed with the file system its first sector names and opened by its engine; a region over
// the XFS volume saves its files byte-exact.
TEST_F(PartitionSearchGuiTest, RegionsOverEachVolumeOpenWithTheirEngines) {
  TempDir dir;
  const DiskRow* disk = Disk(DiskWithFiles(dir, {}, PartitionTableSectors()));
  ASSERT_TRUE(disk->children.empty());
  BoxRecorder boxes;
  const struct {
    uint64_t start;
    uint64_t sectors;
    const char* fs;
    FsKind kind;
  } regions[] = {{kNtfsStart, 32066, "NTFS", FsKind::kNtfs},
                 {kFatOneStart, 80256, "FAT32", FsKind::kFat32},
                 {kXfsStart, kXfsSectors, "SGI XFS", FsKind::kXfs}};
  int number = 0;
  for (const auto& r : regions) {
    SCOPED_TRACE(r.fs);
    frame_->Tabs()->setCurrentIndex(0);
    Select(LastDisk());
    WhenShown<CCreateRegion>([&r](CCreateRegion& d) {
      EXPECT_EQ(d.DiskSizeLabel()->text(), QStringLiteral("%1 Sectors").arg(kDiskSectors));
      d.StartEdit()->setText(QString::number(r.start));
      d.SizeEdit()->setText(QString::number(r.sectors));
      d.accept();
    });
    frame_->Action(kCreateRegion)->trigger();
    const DiskRow* row = frame_->DiskListWindow()->Selected();
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->IsVolume());
    EXPECT_EQ(row->texts[0], QStringLiteral("Region %1 on ").arg(number++) + LastDisk()->texts[0]);
    EXPECT_EQ(row->texts[2], QString::fromUtf8(r.fs));
    EXPECT_EQ(row->partition->startSector, r.start);
    EXPECT_EQ(row->partition->sectorCount, r.sectors);
    frame_->Action(kNewDocument)->trigger();
    CVolumeWindow* w = frame_->ActiveVolume();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->VolumeKind(), r.kind);
    if (r.kind == FsKind::kXfs) {
      ExpectXfsFilesSaved(w);
    } else {
      ASSERT_TRUE(WaitFor([w] { return !w->Working(); }));
    }
  }
  EXPECT_EQ(LastDisk()->children.size(), 3u);
  for (const BoxRecorder::Box& b : boxes.boxes) EXPECT_EQ(b.caption, QStringLiteral("保存结果")) << b.text.toStdString();
}

// A region over the XFS volume whose primary superblock is gone names no file system: its
// double-click asks for one, and "SGI XFS" opens it.
TEST_F(PartitionSearchGuiTest, TheFileSystemChoiceOfAnUnrecognisedRegion) {
  TempDir dir;
  const DiskRow* disk = Disk(DiskWithFiles(dir, {kXfsStart}, PartitionTableSectors()));
  BoxRecorder boxes;
  WhenShown<CCreateRegion>([](CCreateRegion& d) {
    d.StartEdit()->setText(QString::number(kXfsStart));
    d.SizeEdit()->setText(QString::number(kXfsSectors));
    d.accept();
  });
  frame_->CreateRegion(disk);
  const DiskRow* region = RowAt(kXfsStart);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->texts[2], QString());
  // Cancelled: nothing opens and the region stays as it was.
  WhenShown<CSELECTFS>([](CSELECTFS& d) { d.reject(); });
  EXPECT_EQ(OpenByDoubleClick(region), nullptr);
  EXPECT_EQ(frame_->Tabs()->count(), 1);
  WhenShown<CSELECTFS>([](CSELECTFS& d) {
    EXPECT_EQ(d.StartEdit()->text(), QString::number(kXfsStart));
    EXPECT_EQ(d.SizeEdit()->text(), QString::number(kXfsSectors));
    EXPECT_EQ(d.FileSystemBox()->currentText(), QStringLiteral("SGI XFS"));
    d.accept();
  });
  CVolumeWindow* w = OpenByDoubleClick(RowAt(kXfsStart));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(RowAt(kXfsStart)->texts[2], QStringLiteral("SGI XFS"));
  EXPECT_EQ(RowAt(kXfsStart)->partition->typeByte, 0x83);
  ExpectXfsFilesSaved(w);
}

}  // namespace
}  // namespace vellumar::test::app
