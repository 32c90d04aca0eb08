// The disk-tool dialogs on real images: imaging the sample disk, one of its partitions and a
// source with a short last block through CImgDlg (SHA-256 against the source's bytes), a
// source with unreadable sectors served through FUSE (listed, spaces in the image, the map
// retried), stopping, a full destination and a disk target; the free-space extraction of
// FAT32 and NTFS volumes made by the real tools against the command line and TSK's blkls,
// its layout dialog, its refusals, overwriting and a full destination.
#include <sys/mount.h>
#include <unistd.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <fstream>
#include <set>
#include <sstream>

#include "app/disk_list_window.h"
#include "app/disk_picker_popup.h"
#include "app/extract_empty_space_dialog.h"
#include "app/free_space_extraction.h"
#include "app/image_dialog.h"
#include "app/main_frame.h"
#include "app/progress_dialog.h"
#include "app_test_support.h"
#include "cli/loop_device.h"
#include "support/damaged_file.h"
#include "support/small_tmpfs.h"
#include "tools/imaging_map.h"

namespace vellumar::test::app {
namespace {

using namespace vellumar::app;
namespace fs = std::filesystem;

constexpr uint64_t kSector = 512;

std::string Slice(const std::string& path, uint64_t offset, uint64_t length) {
  return ReadFile(path).substr(offset, length);
}

// A file of random bytes.
void RandomFile(const std::string& path, uint64_t bytes) {
  ASSERT_EQ(RunTool({"sh", "-c", "head -c \"$0\" /dev/urandom > \"$1\"", std::to_string(bytes), path}).status, 0);
}

class DiskToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    frame_ = std::make_unique<CMainFrame>(context_);
    frame_->resize(1000, 700);
    frame_->show();
  }
  void TearDown() override {
    BoxRecorder late;
    frame_.reset();
  }

  CDiskListModel& Disks() { return *frame_->DiskListWindow()->Model(); }
  // Disk d's row, or the row of its volume of that name.
  const DiskRow* Row(int d, const QString& volume = {}) {
    const QModelIndex disk = Disks().index(d, 0);
    if (volume.isEmpty()) return Disks().RowAt(disk);
    for (int r = 0; r < Disks().rowCount(disk); ++r) {
      const DiskRow* row = Disks().RowAt(Disks().index(r, 0, disk));
      if (row->texts[0] == volume) return row;
    }
    return nullptr;
  }
  int OpenImage(const std::string& path) {
    EXPECT_TRUE(frame_->OpenImage(QString::fromStdString(path))) << path;
    return Disks().DiskCount() - 1;
  }
  // The imaging dialog of a row, a new one (a closed dialog is deleted first).
  CImgDlg* OpenDialog(const DiskRow* row) {
    EXPECT_TRUE(WaitFor([this] { return frame_->ImagingDialog() == nullptr || frame_->ImagingDialog()->isVisible(); }));
    frame_->CreateImage(row);
    return frame_->ImagingDialog();
  }
  // Presses "开始" and waits until the copy has ended; ended is false when it did not start.
  static ImagingResult Copy(CImgDlg* dialog) {
    bool done = false;
    ImagingResult result;
    const auto c = QObject::connect(dialog, &CImgDlg::copyEnded, [&](const ImagingResult& r) {
      done = true;
      result = r;
    });
    dialog->StartButton()->click();
    if (dialog->Running()) {
      EXPECT_TRUE(WaitFor([&] { return done; }));
    }
    QObject::disconnect(c);
    return result;
  }
  static ImagingResult CopyToFile(CImgDlg* dialog, const std::string& file) {
    dialog->ToFileButton()->click();
    dialog->PathField()->setText(QString::fromStdString(file));
    return Copy(dialog);
  }
  // Starts an extraction and waits for its end; listed as the end reported it.
  bool Extract(const DiskRow* row, const std::string& out, FreeSpaceLayout layout, bool overwrite = false,
               FreeSpaceResult* result = nullptr) {
    bool done = false, listed = false;
    const auto c = QObject::connect(frame_->FreeSpace(), &CFreeSpaceExtraction::extractionEnded,
                                    [&](bool l, const FreeSpaceResult& r) {
                                      done = true;
                                      listed = l;
                                      if (result) *result = r;
                                    });
    if (frame_->FreeSpace()->Start(row, QString::fromStdString(out), layout, overwrite)) {
      EXPECT_TRUE(WaitFor([&] { return done; }));
    }
    QObject::disconnect(c);
    return done && listed;
  }

  AppContext context_;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(DiskToolsTest, ImagingChecksItsFieldsAndAsksBeforeADiskIsOverwritten) {
  BoxRecorder boxes(false);
  frame_->CreateImage(nullptr);
  EXPECT_TRUE(boxes.Saw(QStringLiteral("请选择源文件")));
  const int d = OpenImage(SampleImage());
  CImgDlg* dialog = OpenDialog(Row(d, QStringLiteral("Partition2")));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("镜像"));
  EXPECT_EQ(dialog->SourceField()->text(), QStringLiteral("sample.img,Partition2"));
  EXPECT_EQ(dialog->LengthField()->text(), QStringLiteral("53248"));
  EXPECT_TRUE(dialog->ToDiskButton()->isChecked());
  EXPECT_TRUE(dialog->TargetField()->isEnabled());
  EXPECT_FALSE(dialog->PathField()->isEnabled());
  EXPECT_EQ(dialog->SourceStartField()->text(), QStringLiteral("0"));

  struct Case {
    std::function<void(CImgDlg&)> set;
    const char* message;
  } cases[] = {
      {[](CImgDlg& g) { g.SourceField()->clear(); }, "请选择源磁盘信息"},
      {[](CImgDlg& g) { g.LengthField()->clear(); }, "请填写源磁盘镜像大小"},
      {[](CImgDlg& g) { g.SourceStartField()->clear(); }, "请填写源磁盘镜像起始扇区"},
      {[](CImgDlg& g) { g.TargetField()->clear(); }, "请选择目标磁盘信息"},
      {[](CImgDlg& g) { g.TargetStartField()->clear(); }, "请填写目标磁盘镜像起始扇区"},
      {[](CImgDlg& g) { g.ToFileButton()->click(); }, "请选择目标文件路径"},
      {[](CImgDlg& g) { g.SourceField()->setText(QStringLiteral("sample.img,nothing")); }, "打开失败"},
      {[](CImgDlg& g) { g.SourceStartField()->setText(QStringLiteral("53248")); },
       "源磁盘镜像起始扇区超出源磁盘的末尾"},
      // The source's disk as the target: asked first, then refused by the copy (answer no here).
      {[](CImgDlg& g) { g.TargetField()->setText(QStringLiteral("sample.img")); }, "该操作可能破坏目标磁盘"},
      {[](CImgDlg& g) { g.TargetField()->setText(QStringLiteral("sample.img,Partition1")); },
       "目标分区容纳不下镜像的扇区"},
      // A start whose byte offset would wrap round to the disk's first sector.
      {[](CImgDlg& g) { g.TargetStartField()->setText(QStringLiteral("36028797018963968")); },
       "目标磁盘容纳不下镜像的扇区"},
  };
  for (const Case& c : cases) {
    dialog->SetSource(QStringLiteral("sample.img,Partition2"));
    dialog->SourceStartField()->setText(QStringLiteral("0"));
    dialog->ToDiskButton()->click();
    dialog->TargetField()->setText(QStringLiteral("sample.img"));
    dialog->TargetStartField()->setText(QStringLiteral("0"));
    dialog->PathField()->clear();
    c.set(*dialog);
    boxes.boxes.clear();
    dialog->StartButton()->click();
    EXPECT_FALSE(dialog->Running()) << c.message;
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.message;
    EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8(c.message));
  }
  // Typing a source that the list does not hold clears the length.
  QTest::keyClick(dialog->SourceField(), Qt::Key_X);
  EXPECT_TRUE(dialog->LengthField()->text().isEmpty());

  // OK to the warning: the copy refuses to write onto its own source's disk.
  BoxRecorder yes(true);
  dialog->SetSource(QStringLiteral("sample.img,Partition2"));
  dialog->ToDiskButton()->click();
  dialog->TargetField()->setText(QStringLiteral("sample.img"));
  dialog->TargetStartField()->setText(QStringLiteral("0"));
  const std::string before = Sha256(SampleImage());
  const ImagingResult onto = Copy(dialog);
  EXPECT_TRUE(onto.failed);
  ASSERT_EQ(yes.boxes.size(), 2u);
  EXPECT_TRUE(yes.boxes[1].text.startsWith(QStringLiteral("镜像失败："))) << yes.boxes[1].text.toStdString();
  EXPECT_FALSE(yes.Saw(QStringLiteral("镜像完毕")));
  EXPECT_EQ(Sha256(SampleImage()), before);

  // The source field's pop-up lists the disks with their volumes; a double-click fills it.
  dialog->OpenPicker(dialog->SourceField());
  CDiskPickerPopup* picker = dialog->Picker();
  ASSERT_TRUE(picker->isVisible());
  const QModelIndex disk = picker->Model()->index(d, 0);
  ASSERT_EQ(picker->Model()->rowCount(disk), 3);
  picker->Pick(picker->Model()->index(0, 0, disk));
  EXPECT_FALSE(picker->isVisible());
  EXPECT_EQ(dialog->SourceField()->text(), QStringLiteral("sample.img,Partition0"));
  EXPECT_EQ(dialog->LengthField()->text(), QStringLiteral("73728"));
}

TEST_F(DiskToolsTest, ImagesOfADiskAPartitionAndAShortSourceEqualTheirBytes) {
  TempDir dir;
  // 1 MiB and 1024 bytes: one whole block and a remainder of two sectors.
  const std::string shortSource = dir.File("short.img");
  RandomFile(shortSource, (1 << 20) + 1024);
  const int sample = OpenImage(SampleImage());
  const int small = OpenImage(shortSource);
  const uint64_t xfsStart = 77824, xfsSectors = 53248;
  struct Case {
    const char* what;
    const DiskRow* row;
    const char* start;
    std::string source;  // the bytes the image must hold
  } cases[] = {
      {"the whole disk", Row(sample), "0", ReadFile(SampleImage())},
      {"a partition from its first sector", Row(sample, QStringLiteral("Partition2")), "0",
       Slice(SampleImage(), xfsStart * kSector, xfsSectors * kSector)},
      {"a partition from sector 100: no sector past its end", Row(sample, QStringLiteral("Partition2")), "100",
       Slice(SampleImage(), (xfsStart + 100) * kSector, (xfsSectors - 100) * kSector)},
      {"a remainder below 1 MiB", Row(small), "0", ReadFile(shortSource)},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoxRecorder boxes;
    CImgDlg* dialog = OpenDialog(c.row);
    ASSERT_NE(dialog, nullptr);
    QPointer<CImgDlg> alive(dialog);
    dialog->SourceStartField()->setText(QString::fromUtf8(c.start));
    const std::string image = dir.File("copy" + std::to_string(n++) + ".img");
    const ImagingResult result = CopyToFile(dialog, image);
    EXPECT_FALSE(result.failed || result.stopped) << result.error;
    EXPECT_TRUE(result.unreadable.empty());
    EXPECT_EQ(result.sectorsCopied * kSector, c.source.size());
    ASSERT_TRUE(boxes.Saw(QStringLiteral("镜像完毕")));
    EXPECT_EQ(boxes.boxes.size(), 1u);
    // The dialog closes after a whole copy.
    EXPECT_TRUE(WaitFor([&] { return alive.isNull(); }));
    const std::string expected = dir.File("expected.img");
    std::ofstream(expected, std::ios::binary | std::ios::trunc) << c.source;
    EXPECT_EQ(Sha256(image), Sha256(expected));
    EXPECT_TRUE(fs::exists(MapPathOf(image)));
  }
}

// 4 MiB and 3 sectors of random bytes with unreadable sectors in three blocks and in the
// short last one.
const std::set<uint64_t> kBadSectors{1001, 4096, 4097, 4098, 6001, 8194};
constexpr uint64_t kDamagedSectors = 8192 + 3;

TEST_F(DiskToolsTest, UnreadableSectorsAreListedFilledWithSpacesAndRetriedFromTheMap) {
  if (geteuid() != 0 || !fs::exists("/dev/fuse")) GTEST_SKIP() << "needs root and /dev/fuse";
  TempDir dir;
  const std::string backing = dir.File("backing.img"), log = dir.File("reads.log");
  RandomFile(backing, kDamagedSectors * kSector);
  const DamagedFile damaged(dir, backing, kBadSectors, {}, log);
  if (!damaged.mounted()) GTEST_SKIP() << "bad_sector_fuse is not built or cannot mount";
  const int d = OpenImage(damaged.path());
  BoxRecorder boxes;
  CImgDlg* dialog = OpenDialog(Row(d));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->BadSectorView()->isHidden());
  const int narrow = dialog->width();
  const std::string image = dir.File("damaged-copy.img");
  const ImagingResult result = CopyToFile(dialog, image);
  EXPECT_FALSE(result.failed || result.stopped) << result.error;

  // Every unreadable sector is listed, in order, with its ordinal from 1.
  QStandardItemModel* rows = dialog->BadSectors();
  ASSERT_EQ(rows->rowCount(), static_cast<int>(kBadSectors.size()));
  EXPECT_EQ(rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral("坏扇区数目"));
  EXPECT_EQ(rows->headerData(1, Qt::Horizontal).toString(), QStringLiteral("坏扇区扇区号"));
  int r = 0;
  for (uint64_t s : kBadSectors) {
    EXPECT_EQ(rows->item(r, 0)->text(), QStringLiteral("第%1个坏扇区").arg(r + 1));
    EXPECT_EQ(rows->item(r, 1)->text(), QString::number(s));
    ++r;
  }
  EXPECT_FALSE(dialog->BadSectorView()->isHidden());
  EXPECT_GT(dialog->width(), narrow);
  EXPECT_EQ(dialog->SectorsDone()->text(), QString::number(kDamagedSectors));
  // "镜像完毕", then what could not be read; the dialog stays with its list.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("镜像完毕"));
  EXPECT_TRUE(boxes.boxes[1].text.startsWith(QStringLiteral("6 个扇区无法读取"))) << boxes.boxes[1].text.toStdString();
  EXPECT_TRUE(dialog->isVisible());

  // Spaces where the sectors could not be read, the source's bytes everywhere else.
  std::string expected = ReadFile(backing);
  for (uint64_t s : kBadSectors) expected.replace(s * kSector, kSector, kSector, ' ');
  EXPECT_TRUE(ReadFile(image) == expected);
  const auto map = ParseImagingMap(ReadFile(MapPathOf(image)));
  ASSERT_TRUE(map);
  std::set<uint64_t> mapped;
  for (const MapBlock& b : map->Blocks()) {
    if (b.status != map_status::kBadSector) continue;
    for (uint64_t at = b.pos; at < b.pos + b.size; at += kSector) mapped.insert(at / kSector);
  }
  EXPECT_EQ(mapped, kBadSectors);

  // "开始" again on the same file goes on from the map: only the bad sectors are read.
  fs::resize_file(log, 0);
  boxes.boxes.clear();
  const ImagingResult again = Copy(dialog);
  EXPECT_EQ(again.unreadable, std::vector<uint64_t>(kBadSectors.begin(), kBadSectors.end()));
  EXPECT_EQ(again.sectorsCopied, kBadSectors.size());
  EXPECT_EQ(rows->rowCount(), static_cast<int>(kBadSectors.size()));
  std::istringstream reads(ReadFile(log));
  int readCount = 0;
  for (uint64_t offset, length; reads >> offset >> length; ++readCount) {
    for (uint64_t s = offset / kSector; s * kSector < offset + length; ++s)
      EXPECT_TRUE(kBadSectors.count(s)) << "read " << offset << " " << length;
  }
  EXPECT_GT(readCount, 0);
  EXPECT_TRUE(ReadFile(image) == expected);
  dialog->close();
}

TEST_F(DiskToolsTest, AStopOrACloseEndsTheCopyWithoutSayingItIsDone) {
  if (geteuid() != 0 || !fs::exists("/dev/fuse")) GTEST_SKIP() << "needs root and /dev/fuse";
  TempDir dir;
  // A bad sector in every block: every block is read again sector by sector, slowly.
  constexpr uint64_t kBlocks = 48;
  std::set<uint64_t> bad;
  for (uint64_t b = 0; b < kBlocks; ++b) bad.insert(b * 2048 + 7);
  const std::string backing = dir.File("backing.img");
  RandomFile(backing, kBlocks << 20);
  const DamagedFile damaged(dir, backing, bad);
  if (!damaged.mounted()) GTEST_SKIP() << "bad_sector_fuse is not built or cannot mount";
  const int d = OpenImage(damaged.path());
  for (const bool byClose : {false, true}) {
    SCOPED_TRACE(byClose ? "closed" : "stopped");
    BoxRecorder boxes;
    CImgDlg* dialog = OpenDialog(Row(d));
    ASSERT_NE(dialog, nullptr);
    QPointer<CImgDlg> alive(dialog);
    dialog->ToFileButton()->click();
    const std::string image = dir.File(byClose ? "closed.img" : "stopped.img");
    dialog->PathField()->setText(QString::fromStdString(image));
    bool ended = false;
    ImagingResult result;
    QObject::connect(dialog, &CImgDlg::copyEnded, [&](const ImagingResult& r) {
      ended = true;
      result = r;
    });
    dialog->StartButton()->click();
    ASSERT_TRUE(dialog->Running());
    EXPECT_TRUE(dialog->StopButton()->isEnabled());
    EXPECT_FALSE(dialog->StartButton()->isEnabled());
    // A second imaging command waits while the copy runs.
    frame_->CreateImage(Row(d));
    EXPECT_TRUE(boxes.Saw(QStringLiteral("等待当前操作完成！")));
    ASSERT_TRUE(WaitFor([&] { return dialog->BadSectors()->rowCount() > 0; }));
    if (byClose)
      dialog->close();
    else
      dialog->StopButton()->click();
    ASSERT_TRUE(WaitFor([&] { return ended; }));
    EXPECT_TRUE(result.stopped);
    EXPECT_LT(result.sectorsCopied, kBlocks * 2048);
    EXPECT_FALSE(boxes.Saw(QStringLiteral("镜像完毕")));
    EXPECT_TRUE(WaitFor([&] { return alive.isNull(); }));
    // The map gives the rest as not tried, for a later run.
    const auto map = ParseImagingMap(ReadFile(MapPathOf(image)));
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->Unfinished(0, kBlocks << 20).empty());
  }
}

TEST_F(DiskToolsTest, AFullDestinationIsAFailureAndADiskTargetGetsTheSourcesBytes) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root (tmpfs, loop devices)";
  TempDir dir;
  const int d = OpenImage(SampleImage());
  const SmallTmpfs full(dir.File("full"), "4m");
  ASSERT_TRUE(full.mounted());
  {
    BoxRecorder boxes;
    CImgDlg* dialog = OpenDialog(Row(d, QStringLiteral("Partition0")));
    const ImagingResult result = CopyToFile(dialog, dir.File("full/fat.img"));
    EXPECT_TRUE(result.failed);
    EXPECT_GT(result.sectorsCopied, 0u);
    EXPECT_FALSE(boxes.Saw(QStringLiteral("镜像完毕")));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.indexOf(QStringLiteral("No space left on device")), -1)
        << boxes.boxes[0].text.toStdString();
    // The dialog stays for another try.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->StartButton()->isEnabled());
    dialog->close();
  }

  // Onto a disk: the NTFS partition into a loop device at sector 8.
  const std::string targetFile = dir.File("target.img");
  RandomFile(targetFile, 16 << 20);
  const LoopDevice loop(targetFile);
  if (loop.path().empty()) GTEST_SKIP() << "no loop device";
  const int target = OpenImage(loop.path());
  BoxRecorder yes(true);
  CImgDlg* dialog = OpenDialog(Row(d, QStringLiteral("Partition1")));
  ASSERT_TRUE(dialog->ToDiskButton()->isChecked());
  dialog->TargetField()->setText(DiskRowPath(*Row(target)));
  dialog->TargetStartField()->setText(QStringLiteral("8"));
  const ImagingResult result = Copy(dialog);
  EXPECT_FALSE(result.failed) << result.error;
  EXPECT_TRUE(yes.Saw(QStringLiteral("该操作可能破坏目标磁盘")));
  EXPECT_TRUE(yes.Saw(QStringLiteral("镜像完毕")));
  ::sync();
  EXPECT_TRUE(Slice(loop.path(), 8 * kSector, 20480 * kSector) ==
              Slice(SampleImage(), 131072 * kSector, 20480 * kSector));
}

// The free space of fixture images: FAT32 of mkfs.fat and mtools, NTFS of mkntfs and ntfscp,
// each with deleted files.
TEST_F(DiskToolsTest, FreeSpaceOfFat32AndNtfsEqualsTheCommandLinesAndBlkls) {
  TempDir dir;
  struct Case {
    const char* folder;
    const char* name;
    const char* completion;  // the box of a whole extraction, "" none
    bool inPartition;        // put into an MBR partition at sector 2048 (the list shows no bare NTFS)
  } cases[] = {{"fat", "fat32-s1", "", false}, {"ntfs", "ntfs-4k", "提取完成！", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string image = UnpackFixture(dir, c.folder, c.name);
    ASSERT_FALSE(image.empty());
    if (c.inPartition) {
      const std::string disk = image + ".disk";
      const uint64_t sectors = fs::file_size(image) / kSector;
      ASSERT_EQ(RunTool({"dd", "if=" + image, "of=" + disk, "bs=1M", "seek=1", "status=none"}).status, 0);
      ASSERT_EQ(RunTool({"sfdisk", "-q", disk}, "start=2048, size=" + std::to_string(sectors) + ", type=7\n").status,
                0);
      image = disk;
    }
    const int d = OpenImage(image);
    const DiskRow* volume = Disks().RowAt(Disks().index(0, 0, Disks().index(d, 0)));
    ASSERT_NE(volume, nullptr);
    const std::string cliPacked = image + ".cli-packed", cliInPlace = image + ".cli-inplace";
    ASSERT_EQ(RunTool({VELLUMAR_CLI, "-i", image, "freespace", "-o", cliPacked}).status, 0);
    ASSERT_EQ(RunTool({VELLUMAR_CLI, "-i", image, "freespace", "-o", cliInPlace, "--layout", "inplace"}).status, 0);

    BoxRecorder boxes;
    const std::string packed = image + ".packed", inPlace = image + ".inplace", again = image + ".again";
    FreeSpaceResult result;
    ASSERT_TRUE(Extract(volume, packed, FreeSpaceLayout::kPacked, false, &result));
    EXPECT_FALSE(result.failed || result.stopped) << result.error;
    EXPECT_EQ(result.unreadableBytes, 0u);
    EXPECT_EQ(boxes.Saw(QString::fromUtf8(c.completion)), *c.completion != 0);
    EXPECT_EQ(boxes.boxes.size(), *c.completion != 0 ? 1u : 0u);
    EXPECT_FALSE(frame_->FreeSpace()->Progress()->isVisible());
    EXPECT_EQ(Sha256(packed), Sha256(cliPacked));
    if (HaveTool("blkls")) {
      const ToolResult blkls = RunTool({"blkls", "-o", c.inPartition ? "2048" : "0", image});
      ASSERT_EQ(blkls.status, 0);
      EXPECT_TRUE(ReadFile(packed) == blkls.out);
    }
    ASSERT_TRUE(Extract(volume, inPlace, FreeSpaceLayout::kInPlace));
    EXPECT_EQ(Sha256(inPlace), Sha256(cliInPlace));
    // A second extraction in the same session gives the same bytes.
    ASSERT_TRUE(Extract(volume, again, FreeSpaceLayout::kPacked));
    EXPECT_EQ(Sha256(again), Sha256(packed));

    // An existing file is replaced only when the operator agreed, never when it is the source.
    boxes.boxes.clear();
    Extract(volume, again, FreeSpaceLayout::kInPlace, false, &result);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(Sha256(again), Sha256(packed));
    ASSERT_TRUE(Extract(volume, again, FreeSpaceLayout::kInPlace, true));
    EXPECT_EQ(Sha256(again), Sha256(inPlace));
    const std::string source = Sha256(image);
    boxes.boxes.clear();
    EXPECT_FALSE(frame_->FreeSpace()->Start(volume, QString::fromStdString(image), FreeSpaceLayout::kPacked, true));
    EXPECT_TRUE(boxes.Saw(QStringLiteral("输出文件不能是要读取的磁盘或镜像文件")));
    EXPECT_EQ(Sha256(image), source);
  }
}

TEST_F(DiskToolsTest, FreeSpaceRefusalsTheLayoutDialogAndAFullDestination) {
  BoxRecorder boxes;
  const int d = OpenImage(SampleImage());
  struct Case {
    const DiskRow* row;
    const char* message;
  } cases[] = {{nullptr, "请选择分区"},
               {Row(d), "请正确选择分区"},
               {Row(d, QStringLiteral("Partition2")), "只能提取FAT32或NTFS分区的空闲空间"}};
  for (const Case& c : cases) {
    boxes.boxes.clear();
    frame_->FreeSpace()->Command(c.row);
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.message;
    EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8(c.message));
  }

  // Through the command: the layout dialog (free space only at first), then the save dialog.
  TempDir dir;
  const std::string out = dir.File("ntfs-inplace.img");
  bool sawLayout = false;
  WhenShown<CExtractEmptySpaceDlg>([&](CExtractEmptySpaceDlg& dialog) {
    sawLayout = dialog.windowTitle() == QStringLiteral("提取空闲空间") && dialog.PackedButton()->isChecked() &&
                dialog.Mode() == 0;
    dialog.InPlaceButton()->click();
    sawLayout = sawLayout && dialog.Mode() == 1;
    WhenShown<QFileDialog>([&](QFileDialog& save) {
      save.selectFile(QString::fromStdString(out));
      QMetaObject::invokeMethod(&save, "accept");
    });
    dialog.OkButton()->click();
  });
  boxes.boxes.clear();
  frame_->FreeSpace()->Command(Row(d, QStringLiteral("Partition1")));
  EXPECT_TRUE(sawLayout);
  ASSERT_TRUE(frame_->FreeSpace()->Running());
  EXPECT_EQ(frame_->FreeSpace()->Progress()->windowTitle(), QStringLiteral("提取分区空闲空间"));
  // One extraction at a time; the disks stay while it reads them.
  frame_->FreeSpace()->Command(Row(d, QStringLiteral("Partition0")));
  EXPECT_TRUE(boxes.Saw(QStringLiteral("等待当前提取工作完成!")));
  frame_->OpenImage(QString::fromStdString(SampleImage()));
  EXPECT_TRUE(boxes.Saw(QStringLiteral("等待当前操作完成！")));
  ASSERT_TRUE(WaitFor([&] { return !frame_->FreeSpace()->Running(); }));
  EXPECT_TRUE(boxes.Saw(QStringLiteral("提取完成！")));
  const std::string cli = dir.File("cli-inplace.img");
  ASSERT_EQ(
      RunTool({VELLUMAR_CLI, "-i", SampleImage(), "--vol", "Partition1", "freespace", "-o", cli, "--layout", "inplace"})
          .status,
      0);
  EXPECT_EQ(Sha256(out), Sha256(cli));

  // Cancel in the layout dialog: nothing starts.
  WhenShown<CExtractEmptySpaceDlg>([](CExtractEmptySpaceDlg& dialog) { dialog.CancelButton()->click(); });
  frame_->FreeSpace()->Command(Row(d, QStringLiteral("Partition1")));
  EXPECT_FALSE(frame_->FreeSpace()->Running());

  if (geteuid() != 0) GTEST_SKIP() << "needs root (tmpfs)";
  const SmallTmpfs full(dir.File("full"), "1m");
  ASSERT_TRUE(full.mounted());
  boxes.boxes.clear();
  FreeSpaceResult result;
  Extract(Row(d, QStringLiteral("Partition0")), dir.File("full/free.img"), FreeSpaceLayout::kPacked, false, &result);
  EXPECT_TRUE(result.failed);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral("提取失败："))) << boxes.boxes[0].text.toStdString();
}

}  // namespace
}  // namespace vellumar::test::app
