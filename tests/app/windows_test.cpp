// The real windows on disk images made by the real tools: the sample disk (sfdisk, mkfs.vfat
// and mtools, mkfs.xfs with a protofile, mkntfs and ntfscp) and a kernel-made XFS volume (a
// loop mount). The disk list, opening volumes, the folder tree and totals, paging of a large
// folder, the check rules, saving checked items byte-exact, statistics, busy refusals and a
// stopped open.
#include <sys/mount.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <map>

#include "app/disk_list_window.h"
#include "app/file_list_model.h"
#include "app/folder_tree_model.h"
#include "app/main_frame.h"
#include "app/progress_dialog.h"
#include "app/save_file_dialog.h"
#include "app/scan_kind_dialog.h"
#include "app/volume_window.h"
#include "app_test_support.h"
#include "browse/node_text.h"
#include "browse/statistics.h"
#include "core/text.h"
#include "partition/ldm_image.h"
#include "xfs/xfs_test_image.h"

namespace vellumar::test::app {
namespace {

using namespace vellumar::app;
namespace fs = std::filesystem;

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    frame_ = std::make_unique<CMainFrame>(context_);
    frame_->resize(1200, 800);
    frame_->show();
  }
  void TearDown() override {
    for (int i = 1; i < frame_->Tabs()->count(); ++i) {
      if (auto* w = qobject_cast<CVolumeWindow*>(frame_->Tabs()->widget(i))) w->StopAndWait();
    }
    frame_.reset();
  }

  CDiskListModel& Disks() { return *frame_->DiskListWindow()->Model(); }
  // The row of volume name on disk d.
  const DiskRow* VolumeRow(int d, const QString& name) {
    const QModelIndex disk = Disks().index(d, 0);
    for (int r = 0; r < Disks().rowCount(disk); ++r) {
      const DiskRow* row = Disks().RowAt(Disks().index(r, 0, disk));
      if (row->texts[0] == name) return row;
    }
    return nullptr;
  }
  CVolumeWindow* OpenByDoubleClick(const DiskRow* row) {
    const QModelIndex index = Disks().IndexOf(row);
    QTreeView* tree = frame_->DiskListWindow()->Tree();
    tree->setCurrentIndex(index);
    emit tree->doubleClicked(index);
    return frame_->ActiveVolume();
  }
  static bool WaitIdle(CVolumeWindow* w) {
    return WaitFor([w] { return !w->Working(); });
  }
  // The folder item whose node has this display path below ".".
  static QModelIndex FolderItem(CVolumeWindow* w, const std::vector<std::string>& path) {
    CFolderTreeModel* m = w->FolderModel();
    QModelIndex item = m->index(0, 0, m->VolumeIndex());
    for (const std::string& name : path) {
      QModelIndex found;
      for (int r = 0; r < m->rowCount(item); ++r) {
        if (DisplayName(*m->NodeAt(m->index(r, 0, item))) == name) found = m->index(r, 0, item);
      }
      if (!found.isValid()) return {};
      item = found;
    }
    return item;
  }
  static QModelIndex Row(CVolumeWindow* w, const std::string& name) {
    CFileListModel* m = w->FileModel();
    for (int r = 0; r < m->rowCount(); ++r) {
      if (DisplayName(*m->NodeAt(m->index(r, 0))) == name) return m->index(r, 0);
    }
    return {};
  }

  AppContext context_;
  std::unique_ptr<CMainFrame> frame_;
};

// What sample.json says volume entry 5 (the XFS logical partition) holds.
std::map<std::string, nlohmann::json> SampleXfsEntries() {
  std::map<std::string, nlohmann::json> entries;
  const nlohmann::json manifest = ReadJson(fs::path(VELLUMAR_BINARY_DIR) / "samples/sample.json");
  for (const auto& volume : manifest.at("disks").at(0).at("volumes")) {
    if (volume.at("fs") != "SGI XFS") continue;
    for (const auto& e : volume.at("entries")) entries[e.at("path").get<std::string>()] = e;
  }
  return entries;
}

TEST_F(WindowsTest, SampleDiskListOpenBrowseSaveCheckedAndStatistics) {
  BoxRecorder boxes;
  ASSERT_TRUE(frame_->OpenImage(QString::fromStdString(SampleImage())));
  ASSERT_EQ(Disks().rowCount(), 1);
  const QModelIndex disk = Disks().index(0, 0);
  EXPECT_EQ(Disks().data(disk).toString(), QStringLiteral("sample.img"));
  EXPECT_EQ(Disks().data(disk.siblingAtColumn(4)).toString(), QStringLiteral("80.0 MB"));
  ASSERT_EQ(Disks().rowCount(disk), 3);
  const DiskRow* fat = VolumeRow(0, QStringLiteral("Partition0"));
  const DiskRow* xfs = VolumeRow(0, QStringLiteral("Partition2"));
  ASSERT_TRUE(fat && xfs);
  EXPECT_EQ(fat->texts[1], QStringLiteral("VELLUMARFAT"));
  EXPECT_EQ(fat->texts[2], QStringLiteral("FAT32"));
  EXPECT_EQ(fat->texts[3], QStringLiteral("1.0 MB"));
  EXPECT_EQ(fat->texts[4], QStringLiteral("36.0 MB"));
  EXPECT_EQ(xfs->texts[2], QStringLiteral("SGI XFS"));

  // The properties of the image and of a partition.
  frame_->DiskListWindow()->ShowProperties(disk);
  QStandardItemModel* props = frame_->DiskListWindow()->Properties();
  ASSERT_GE(props->rowCount(), 4);
  EXPECT_EQ(props->item(0, 1)->text(), QStringLiteral("系统文件"));
  EXPECT_EQ(props->item(1, 1)->text(), QString::fromStdString(SampleImage()));
  EXPECT_EQ(props->item(3, 1)->text(), QStringLiteral("80.0 MB (163840 sec)"));
  frame_->DiskListWindow()->ShowProperties(Disks().IndexOf(xfs));
  EXPECT_EQ(props->item(0, 1)->text(), QStringLiteral("分区"));
  EXPECT_EQ(props->item(3, 1)->text(), QStringLiteral("26.0 MB (53248 sec)"));

  // A double-click opens XFS volumes only, and each once.
  EXPECT_EQ(OpenByDoubleClick(fat), nullptr);
  EXPECT_EQ(frame_->Tabs()->count(), 1);
  CVolumeWindow* w = OpenByDoubleClick(xfs);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_FALSE(w->OpenProgress()->isVisible());
  frame_->Tabs()->setCurrentIndex(0);
  EXPECT_EQ(OpenByDoubleClick(xfs), nullptr);
  EXPECT_TRUE(boxes.Saw(QStringLiteral("此分区已打开！")));
  EXPECT_EQ(frame_->Tabs()->count(), 2);

  // The tree: the volume item, "." below it, the folders below that; totals as the manifest.
  const auto manifest = SampleXfsEntries();
  uint64_t files = 0, bytes = 0, folders = 1;  // the root counts as a folder
  for (const auto& [path, e] : manifest) {
    if (e.at("type") == "folder")
      ++folders;
    else {
      ++files;
      bytes += e.at("type") == "file" ? e.at("size").get<uint64_t>() : e.at("target").get<std::string>().size();
    }
  }
  EXPECT_EQ(w->Totals().files, files);
  EXPECT_EQ(w->Totals().folders, folders);
  EXPECT_EQ(w->Totals().bytes, bytes);
  CFolderTreeModel* tree = w->FolderModel();
  EXPECT_EQ(tree->data(tree->VolumeIndex()).toString(), QStringLiteral("Partition2"));
  ASSERT_TRUE(FolderItem(w, {"photos", "2024"}).isValid());
  EXPECT_EQ(frame_->StatusPane(1), TotalsText(w->Totals()));
  // "." is selected and listed after the open.
  ASSERT_TRUE(Row(w, "hello.txt").isValid());
  ASSERT_TRUE(Row(w, "photos").isValid());
  EXPECT_EQ(w->FileModel()->data(Row(w, "photos").siblingAtColumn(1)).toString(), QStringLiteral("正常文件夹"));

  // Ctrl+N opens any selected volume; a FAT window reads nothing until a scan.
  frame_->Tabs()->setCurrentIndex(0);
  frame_->DiskListWindow()->Tree()->setCurrentIndex(Disks().IndexOf(fat));
  frame_->Action(kNewDocument)->trigger();
  CVolumeWindow* fatWindow = frame_->ActiveVolume();
  ASSERT_NE(fatWindow, nullptr);
  EXPECT_EQ(fatWindow->VolumeKind(), FsKind::kFat32);
  EXPECT_EQ(fatWindow->FolderModel()->rowCount(fatWindow->FolderModel()->VolumeIndex()), 0);
  EXPECT_TRUE(frame_->CloseVolumeWindow(fatWindow));

  // Save checked: the folder photos whole, and hello.txt from the listed root.
  frame_->Tabs()->setCurrentWidget(w);
  ASSERT_TRUE(tree->setData(FolderItem(w, {"photos"}), Qt::Checked, Qt::CheckStateRole));
  ASSERT_TRUE(w->FileModel()->setData(Row(w, "hello.txt"), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(tree->data(FolderItem(w, {}), Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
  TempDir out;
  w->SaveCheckedTo(false, QString::fromStdString(out.path().string()));
  ASSERT_TRUE(WaitIdle(w));
  for (const std::string path : {"/photos/img_0001.raw", "/photos/2024/summer.dat", "/hello.txt"}) {
    SCOPED_TRACE(path);
    const fs::path file = out.path() / path.substr(1);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(Sha256(file.string()), manifest.at(path).at("sha256").get<std::string>());
  }
  EXPECT_FALSE(fs::exists(out.path() / "big.bin"));
  EXPECT_FALSE(fs::exists(out.path() / "names"));
  EXPECT_EQ(frame_->StatusPane(2).left(5), QStringLiteral("本次保存 "));
  // The batch ends with its summary.
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back().caption, QStringLiteral("保存结果"));
  EXPECT_TRUE(boxes.boxes.back().text.startsWith(QStringLiteral("保存结束：已保存 ")))
      << boxes.boxes.back().text.toStdString();
  EXPECT_FALSE(boxes.boxes.back().text.contains(QStringLiteral("未能保存")));
  // Finished items are unchecked.
  EXPECT_EQ(tree->data(FolderItem(w, {}), Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_EQ(w->FileModel()->data(Row(w, "hello.txt"), Qt::CheckStateRole).toInt(), Qt::Unchecked);

  // The list variant: the listed folder's checked rows.
  ASSERT_TRUE(w->FileModel()->setData(Row(w, "big.bin"), Qt::Checked, Qt::CheckStateRole));
  TempDir listed;
  w->SaveCheckedTo(true, QString::fromStdString(listed.path().string()));
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_EQ(Sha256((listed.path() / "big.bin").string()), manifest.at("/big.bin").at("sha256").get<std::string>());
  EXPECT_EQ(std::distance(fs::directory_iterator(listed.path()), fs::directory_iterator()), 1);

  // The volume item lists its top folder as a folder of size 0.
  w->FolderView()->setCurrentIndex(tree->VolumeIndex());
  ASSERT_EQ(w->FileModel()->rowCount(), 1);
  EXPECT_EQ(w->FileModel()->data(w->FileModel()->index(0, 0)).toString(), QStringLiteral("."));
  EXPECT_EQ(w->FileModel()->data(w->FileModel()->index(0, 2)).toString(), QStringLiteral("0"));
  w->FolderView()->setCurrentIndex(FolderItem(w, {}));

  // Statistics of a row (at once) and of the selected folder (on the worker).
  w->FileView()->setCurrentIndex(Row(w, "hello.txt"));
  w->Statistics(true);
  EXPECT_EQ(frame_->StatusPane(2), QStringLiteral("文件统计： 34.0B在0个文件夹中包含 1个文件"));
  w->FolderView()->setCurrentIndex(FolderItem(w, {"photos"}));
  boxes.boxes.clear();
  w->Statistics(false);
  ASSERT_TRUE(WaitFor([&] { return !boxes.boxes.empty(); }));
  EXPECT_EQ(boxes.boxes.front().caption, QStringLiteral("文件统计"));
  EXPECT_EQ(boxes.boxes.front().text, QStringLiteral("文件统计： 312.1KB在2个文件夹中包含 2个文件"));
  // "." and the volume item both count the whole volume.
  for (const QModelIndex& item : {FolderItem(w, {}), tree->VolumeIndex()}) {
    w->FolderView()->setCurrentIndex(item);
    boxes.boxes.clear();
    w->Statistics(false);
    ASSERT_TRUE(WaitFor([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(boxes.boxes.front().text, QString::fromStdString(StatisticsText(w->Totals()).Source()));
  }

  // Save the selected folder: names with its UTF-8 file, on the single-save worker.
  w->FolderView()->setCurrentIndex(FolderItem(w, {"names"}));
  TempDir single;
  w->SaveSelectedTo(false, QString::fromStdString(single.path().string()));
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_FALSE(w->SaveProgress()->isVisible());
  const fs::path utf8 = single.path() / "names" / "日本語.txt";
  ASSERT_TRUE(fs::exists(utf8));
  EXPECT_EQ(Sha256(utf8.string()), manifest.at("/names/日本語.txt").at("sha256").get<std::string>());
  // With the report box: the DFXML report of the save lands in the destination, and the
  // independent reader finds the written file's hash and its byte runs on the image.
  TempDir reported;
  w->SaveSelectedTo(false, QString::fromStdString(reported.path().string()), true, true);
  ASSERT_TRUE(WaitIdle(w));
  std::vector<fs::path> reports;
  for (const auto& e : fs::directory_iterator(reported.path()))
    if (e.path().filename().string().starts_with("vellumar-report-")) reports.push_back(e.path());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(frame_->StatusPane(2), QStringLiteral("恢复报告: ") + QString::fromStdString(reports[0].string()));
  const ToolResult checked = RunTool({"python3", std::string(VELLUMAR_SOURCE_DIR) + "/tests/support/check_dfxml.py",
                                      reports[0].string(), reported.path().string(), SampleImage()});
  ASSERT_EQ(checked.status, 0) << checked.err;
  const nlohmann::json check = nlohmann::json::parse(checked.out);
  EXPECT_TRUE(check["errors"].empty()) << check["errors"].dump();
  EXPECT_GT(check["runsChecked"].get<int>(), 0);
  EXPECT_EQ(check["files"]["names/日本語.txt"]["sha256"], manifest.at("/names/日本語.txt").at("sha256"));

  boxes.boxes.clear();
  w->SaveSelectedTo(false, QString());
  EXPECT_TRUE(boxes.Saw(QStringLiteral("选择保存路径")));

  // A save into a folder that cannot be written says so, with the reason.
  const fs::path readOnly = single.path() / "ro";
  fs::create_directories(readOnly);
  if (geteuid() == 0 && ::mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, "size=4m") == 0) {
    boxes.boxes.clear();
    w->SaveSelectedTo(false, QString::fromStdString(readOnly.string()));
    ASSERT_TRUE(WaitIdle(w));
    ::umount(readOnly.c_str());
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().caption, QStringLiteral("保存结果"));
    EXPECT_TRUE(boxes.boxes.back().text.contains(QStringLiteral("项未能保存：")));
    EXPECT_TRUE(boxes.boxes.back().text.contains(QString::fromStdString((readOnly / "names").string() + "：")))
        << boxes.boxes.back().text.toStdString();
  }

  // Closing the image closes its volume windows and takes its rows away.
  emit frame_->DiskListWindow()->closeImageRequested(const_cast<DiskInfo*>(&w->Disk()));
  EXPECT_EQ(frame_->Tabs()->count(), 1);
  EXPECT_EQ(Disks().rowCount(), 0);
  EXPECT_TRUE(context_.disks.empty());
}

TEST_F(WindowsTest, KernelMadeVolumeRowsAndCheckRulesThroughTheViews) {
  BoxRecorder boxes;
  TempDir dir;
  const std::string image = UnpackXfsFixture(dir, "live-v5");
  ASSERT_FALSE(image.empty());
  ASSERT_TRUE(frame_->OpenImage(QString::fromStdString(image)));
  const QModelIndex disk = Disks().index(0, 0);
  ASSERT_EQ(Disks().rowCount(disk), 1);
  const DiskRow* row = Disks().RowAt(Disks().index(0, 0, disk));
  CVolumeWindow* w = OpenByDoubleClick(row);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitIdle(w));
  // Every regular file of the manifest, and the links, are file nodes.
  EXPECT_GE(w->Totals().files, 764u);
  EXPECT_EQ(w->Totals().folders, 23u);  // 22 and the root

  // /bigdir holds 720 entries, every one a row from the start.
  const QModelIndex bigdir = FolderItem(w, {"bigdir"});
  ASSERT_TRUE(bigdir.isValid());
  w->FolderView()->setCurrentIndex(bigdir);
  CFileListModel* list = w->FileModel();
  EXPECT_EQ(list->TotalChildren(), 720u);
  EXPECT_EQ(list->rowCount(), 720);
  QTreeView* view = w->FileView();

  // A short folder: all rows checked check the folder, one unchecked makes it partly
  // checked, none leaves it unchecked.
  const QModelIndex kept = FolderItem(w, {"kept"});
  ASSERT_TRUE(kept.isValid());
  w->FolderView()->setCurrentIndex(kept);
  ASSERT_GT(list->rowCount(), 1);
  CFolderTreeModel* tree = w->FolderModel();
  for (int r = 0; r < list->rowCount(); ++r) list->setData(list->index(r, 0), Qt::Checked, Qt::CheckStateRole);
  EXPECT_EQ(tree->data(kept, Qt::CheckStateRole).toInt(), Qt::Checked);
  list->setData(list->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
  EXPECT_EQ(tree->data(kept, Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
  for (int r = 0; r < list->rowCount(); ++r) list->setData(list->index(r, 0), Qt::Unchecked, Qt::CheckStateRole);
  EXPECT_EQ(tree->data(kept, Qt::CheckStateRole).toInt(), Qt::Unchecked);

  // A checked folder lists its rows checked; F5 and F4 act on the whole tree.
  tree->setData(kept, Qt::Checked, Qt::CheckStateRole);
  w->FolderView()->setCurrentIndex(bigdir);
  w->FolderView()->setCurrentIndex(kept);
  EXPECT_EQ(list->data(list->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
  frame_->Action(kSelectAll)->trigger();
  EXPECT_EQ(tree->data(tree->VolumeIndex(), Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(tree->data(bigdir, Qt::CheckStateRole).toInt(), Qt::Checked);
  frame_->Action(kUnselectAll)->trigger();
  EXPECT_EQ(tree->data(bigdir, Qt::CheckStateRole).toInt(), Qt::Unchecked);

  // Double-clicking a folder row selects it in the tree and lists it.
  w->FolderView()->setCurrentIndex(tree->index(0, 0, tree->VolumeIndex()));
  const QModelIndex bigdirRow = Row(w, "bigdir");
  ASSERT_TRUE(bigdirRow.isValid());
  emit view->doubleClicked(bigdirRow);
  EXPECT_EQ(w->FolderView()->currentIndex(), bigdir);
  EXPECT_EQ(list->TotalChildren(), 720u);
}

TEST_F(WindowsTest, CommandsAreRefusedWhileAnOpenRunsAndAStoppedOpenKeepsAPartialTree) {
  BoxRecorder boxes;
  TempDir dir;
  const std::string image = UnpackXfsFixture(dir, "live-v5");
  ASSERT_FALSE(image.empty());
  ASSERT_TRUE(frame_->OpenImage(QString::fromStdString(image)));
  const DiskRow* row = Disks().RowAt(Disks().index(0, 0, Disks().index(0, 0)));
  // No events are handled here, so the worker waits at its first report.
  CVolumeWindow* w = OpenByDoubleClick(row);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->Working());
  w->Reopen();
  w->ScanLostFiles();
  EXPECT_EQ(boxes.boxes.size(), 2u);
  for (const auto& box : boxes.boxes) {
    EXPECT_EQ(box.caption, QStringLiteral("error"));
    EXPECT_EQ(box.text, QStringLiteral("等待当前操作完成，请稍后！"));
  }
  EXPECT_FALSE(frame_->CloseVolumeWindow(w));
  EXPECT_EQ(frame_->Tabs()->count(), 2);

  w->OpenProgress()->StopButton()->click();
  ASSERT_TRUE(WaitIdle(w));
  const uint64_t partial = w->Totals().files;
  EXPECT_FALSE(w->OpenProgress()->isVisible());
  // The next open is not stopped.
  w->Reopen();
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_GE(w->Totals().files, 764u);
  EXPECT_LT(partial, w->Totals().files);
  EXPECT_TRUE(frame_->CloseVolumeWindow(w));
}

TEST_F(WindowsTest, TheLostFileScanFindsWhatTheTreeMissed) {
  BoxRecorder boxes;
  TempDir dir;
  const std::string orphan = UnpackXfsFixture(dir, "orphan-v5");
  ASSERT_TRUE(frame_->OpenImage(QString::fromStdString(orphan)));
  // xfs_db cut /block off the root: only the scan finds what it holds.
  ASSERT_EQ(Disks().rowCount(Disks().index(0, 0)), 1);
  CVolumeWindow* w = frame_->OpenVolumeRow(*Disks().RowAt(Disks().index(0, 0, Disks().index(0, 0))), false);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitIdle(w));
  // The entries of /block are listed nowhere.
  EXPECT_FALSE(Row(w, "entry-000.dat").isValid());
  const uint64_t opened = w->Totals().files;
  // The XFS engine offers two scans: the dialog lists both, in the engine's order.
  std::vector<QString> choices;
  WhenShown<CSearchNoFileDlg>([&choices](CSearchNoFileDlg& dialog) {
    for (const ScanKind scan : {ScanKind::kLost, ScanKind::kDeleted}) {
      if (QRadioButton* b = dialog.ButtonOf(scan)) choices.push_back(b->text());
    }
    dialog.ButtonOf(ScanKind::kLost)->click();
    dialog.OkButton()->click();
  });
  w->ScanLostFiles();
  EXPECT_EQ(choices, (std::vector<QString>{QStringLiteral("扫描丢失文件"), QStringLiteral("扫描删除文件")}));
  EXPECT_EQ(w->OpenProgress()->windowTitle(), QStringLiteral("扫描丢失文件"));
  ASSERT_TRUE(WaitIdle(w));
  // The scan attaches the nameless folder below the root by its inode number, listed after
  // the scan.
  const nlohmann::json tree = ReadJson(fs::path(VELLUMAR_SOURCE_DIR) / "tests/fixtures/xfs/proto-v5.json");
  uint64_t block = 0;
  for (const auto& e : tree.at("entries")) {
    if (e.at("path") == "/block") block = e.at("inode").get<uint64_t>();
  }
  EXPECT_TRUE(Row(w, "目录" + std::to_string(block)).isValid());
  EXPECT_GT(w->Totals().files, opened);
  EXPECT_EQ(frame_->StatusPane(1), TotalsText(w->Totals()));
}

// The deleted-file scan of an XFS window lists a file deleted from a live block folder there,
// greyed as deleted, beside the live ones.
TEST_F(WindowsTest, TheDeletedFileScanOfAnXfsVolumeListsDeletedFilesInTheirFolders) {
  BoxRecorder boxes;
  TempDir dir;
  const std::string image = UnpackXfsFixture(dir, "live-v5");
  ASSERT_TRUE(frame_->OpenImage(QString::fromStdString(image)));
  CVolumeWindow* w = frame_->OpenVolumeRow(*Disks().RowAt(Disks().index(0, 0, Disks().index(0, 0))), false);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitIdle(w));
  WhenShown<CSearchNoFileDlg>([](CSearchNoFileDlg& dialog) {
    dialog.DeletedButton()->click();
    dialog.OkButton()->click();
  });
  w->ScanLostFiles();
  ASSERT_TRUE(WaitIdle(w));
  w->FolderView()->setCurrentIndex(FolderItem(w, {"kept"}));
  const QModelIndex deleted = Row(w, "kept-entry-007.txt");
  ASSERT_TRUE(deleted.isValid());
  EXPECT_EQ(w->FileModel()->NodeAt(deleted)->NodeType(), node_type::kDeletedFile);
  EXPECT_TRUE(Row(w, "kept-entry-006.txt").isValid());
  EXPECT_TRUE(frame_->CloseVolumeWindow(w));
}

// An NTFS window reads the master file table when it opens; the lost-file scan sweeps the
// volume for file records and gives the same folders.
TEST_F(WindowsTest, NtfsVolumeOpensAndItsScanSweepsTheFileRecords) {
  BoxRecorder boxes;
  ASSERT_TRUE(frame_->OpenImage(QString::fromStdString(SampleImage())));
  const DiskRow* ntfs = VolumeRow(0, QStringLiteral("Partition1"));
  ASSERT_NE(ntfs, nullptr);
  EXPECT_EQ(ntfs->texts[2], QStringLiteral("NTFS"));
  frame_->DiskListWindow()->Tree()->setCurrentIndex(Disks().IndexOf(ntfs));
  frame_->Action(kNewDocument)->trigger();
  CVolumeWindow* w = frame_->ActiveVolume();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_EQ(w->VolumeKind(), FsKind::kNtfs);
  ASSERT_TRUE(FolderItem(w, {"根目录"}).isValid());
  EXPECT_TRUE(FolderItem(w, {"零散目录"}).isValid());
  w->FolderView()->setCurrentIndex(FolderItem(w, {"根目录"}));
  EXPECT_TRUE(Row(w, "notes.txt").isValid());
  const uint64_t opened = w->Totals().files;
  EXPECT_GE(opened, 3u);
  ASSERT_TRUE(w->OffersLostScan());
  w->ScanLostFiles();
  EXPECT_EQ(w->OpenProgress()->windowTitle(), QStringLiteral("扫描丢失文件"));
  ASSERT_TRUE(WaitIdle(w));
  w->FolderView()->setCurrentIndex(FolderItem(w, {"根目录"}));
  EXPECT_TRUE(Row(w, "notes.txt").isValid());
  EXPECT_EQ(w->Totals().files, opened);
  EXPECT_TRUE(frame_->CloseVolumeWindow(w));
}

TEST_F(WindowsTest, Lvm2GroupIsGreenAndItsXfsLogicalVolumeOpens) {
  BoxRecorder boxes;
  TempDir dir;
  // Three physical volumes written by lvm2; the logical volume xfs spans the first two.
  for (const char* name : {"lvm-a", "lvm-b", "lvm-c"}) {
    const fs::path source = fs::path(VELLUMAR_SOURCE_DIR) / "tests/fixtures/lvm" / (std::string(name) + ".img.xz");
    fs::copy_file(source, dir.path() / source.filename());
    ASSERT_EQ(RunTool({"xz", "-d", (dir.path() / source.filename()).string()}).status, 0);
    ASSERT_TRUE(frame_->OpenImage(QString::fromStdString(dir.File(std::string(name) + ".img"))));
  }
  QModelIndex group;
  for (int d = 0; d < Disks().rowCount(); ++d) {
    if (Disks().RowAt(Disks().index(d, 0))->disk->kind == disk_kind::kLvmGroup) group = Disks().index(d, 0);
  }
  ASSERT_TRUE(group.isValid());
  EXPECT_EQ(Disks().data(group).toString(), QStringLiteral("vgfix"));  // as vgs names it
  const auto groupProps = PropertyRows(context_.disks, *Disks().RowAt(group));
  ASSERT_EQ(groupProps.size(), 7u);  // kind, name, UUID, size and the three members
  EXPECT_EQ(groupProps[2].second, QStringLiteral("pQwd0Q-fda9-ch2U-MdN9-EPRP-Nw1t-Fsi5VL"));  // vg_uuid
  EXPECT_TRUE(groupProps.back().second.contains(QStringLiteral("lvm-c.img"))) << groupProps.back().second.toStdString();
  EXPECT_EQ(Disks().data(group.siblingAtColumn(2)).toString(), QStringLiteral("LVM"));
  EXPECT_EQ(Disks().data(group, Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
  const DiskRow* xfs = nullptr;
  for (int r = 0; r < Disks().rowCount(group); ++r) {
    const QModelIndex lv = Disks().index(r, 0, group);
    EXPECT_EQ(Disks().data(lv, Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
    if (Disks().RowAt(lv)->texts[0] == QStringLiteral("xfs")) xfs = Disks().RowAt(lv);
  }
  ASSERT_NE(xfs, nullptr);
  EXPECT_EQ(xfs->texts[2], QStringLiteral("SGI XFS"));
  EXPECT_EQ(xfs->texts[1], QStringLiteral("lvfix"));  // as blkid reads it on the volume
  EXPECT_EQ(xfs->texts[4], QStringLiteral("16.0 MB"));

  // Its properties name the physical volumes that hold it.
  const auto props = PropertyRows(context_.disks, *xfs);
  ASSERT_GE(props.size(), 4u);
  EXPECT_EQ(props[0].second, QStringLiteral("分区"));
  EXPECT_EQ(props[1].second, QStringLiteral("xfs"));
  EXPECT_TRUE(props[2].second.contains(QStringLiteral("lvm-a.img;"))) << props[2].second.toStdString();
  EXPECT_TRUE(props[2].second.contains(QStringLiteral("lvm-b.img:"))) << props[2].second.toStdString();
  EXPECT_FALSE(props[2].second.contains(QStringLiteral("lvm-c.img"))) << props[2].second.toStdString();

  CVolumeWindow* w = OpenByDoubleClick(xfs);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->VolumeKind(), FsKind::kXfs);
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_TRUE(FolderItem(w, {}).isValid());  // "." read through the segments on two disks
  EXPECT_EQ(w->Totals().folders, 1u);
  EXPECT_TRUE(boxes.boxes.empty());
}

// Two images whose volumes have the same name open side by side, their tabs told apart by
// the images' names.
TEST_F(WindowsTest, SameNamedVolumesOfTwoImagesGetDistinctTabTitles) {
  BoxRecorder boxes;
  TempDir dir;
  const std::string image = UnpackXfsFixture(dir, "live-v5");
  ASSERT_FALSE(image.empty());
  const std::string second = dir.File("other.img");
  fs::copy_file(image, second);
  ASSERT_TRUE(frame_->OpenImage(QString::fromStdString(image)));
  ASSERT_TRUE(frame_->OpenImage(QString::fromStdString(second)));
  ASSERT_EQ(Disks().rowCount(), 2);
  const DiskRow* a = Disks().RowAt(Disks().index(0, 0, Disks().index(0, 0)));
  const DiskRow* b = Disks().RowAt(Disks().index(0, 0, Disks().index(1, 0)));
  ASSERT_EQ(a->texts[0], b->texts[0]);
  CVolumeWindow* wa = OpenByDoubleClick(a);
  ASSERT_NE(wa, nullptr);
  EXPECT_EQ(frame_->Tabs()->tabText(1), a->texts[0]);  // alone, the name suffices
  CVolumeWindow* wb = OpenByDoubleClick(b);
  ASSERT_NE(wb, nullptr);
  EXPECT_TRUE(boxes.boxes.empty());
  ASSERT_EQ(frame_->Tabs()->count(), 3);
  EXPECT_EQ(frame_->Tabs()->tabText(1), a->texts[0] + QStringLiteral(" (live-v5.img)"));
  EXPECT_EQ(frame_->Tabs()->tabText(2), b->texts[0] + QStringLiteral(" (other.img)"));
  ASSERT_TRUE(WaitIdle(wa));
  ASSERT_TRUE(WaitIdle(wb));
}

// An XFS (mkfs.xfs) spanned over two hand-built dynamic disks: its row shows the file system
// recognised on the assembled volume, not the volume record's partition type, and the
// double-click opens it.
TEST_F(WindowsTest, XfsInADynamicVolumeOpensByItsRecognisedKind) {
  if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
  TempDir dir;
  const std::string fs = MakeXfsImage(dir, "dyn", {{"hello.txt", 'f', "hello\n"}}, {"-L", "dynxfs"}, 16ull << 20);
  LdmImageBuilder builder(2);
  builder.diskSectors = 40960;
  builder.volumes = {{"Span", 2, 0, {{0, 0, 20480}, {1, 0, 12288}}, ""}};
  auto images = builder.Build();
  builder.Lay(images, builder.volumes[0], ReadFile(fs), 128);
  for (std::size_t i = 0; i < images.size(); ++i) {
    const std::string path = dir.File("dyn" + std::to_string(i) + ".img");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(images[i].data()), static_cast<std::streamsize>(images[i].size()));
    ASSERT_TRUE(frame_->OpenImage(QString::fromStdString(path)));
  }
  const DiskRow* span = nullptr;
  for (int d = 0; d < Disks().rowCount(); ++d) {
    if (Disks().RowAt(Disks().index(d, 0))->disk->kind == disk_kind::kLdmGroup) span = VolumeRow(d, "Span-01");
  }
  ASSERT_NE(span, nullptr);
  // The group is as large as its two member disks, which its properties name.
  EXPECT_EQ(span->parent->texts[4], QString::fromStdString(SizeText(2 * builder.diskSectors * SECTOR_SIZE)));
  const auto groupProps = PropertyRows(context_.disks, *span->parent);
  ASSERT_EQ(groupProps.size(), 5u);  // kind, name, size and the two members
  EXPECT_TRUE(groupProps[3].second.endsWith(QStringLiteral("dyn0.img"))) << groupProps[3].second.toStdString();
  EXPECT_TRUE(groupProps[4].second.endsWith(QStringLiteral("dyn1.img"))) << groupProps[4].second.toStdString();
  EXPECT_EQ(span->partition->typeByte, 0x07);  // what the volume record says
  EXPECT_EQ(span->texts[2], QStringLiteral("SGI XFS"));
  EXPECT_EQ(span->texts[1], QStringLiteral("dynxfs"));
  CVolumeWindow* w = OpenByDoubleClick(span);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_TRUE(Row(w, "hello.txt").isValid());  // read by the XFS engine
}

// An image that cannot be opened is named with the system's reason; a volume whose file system
// cannot be opened (its root inode is 0) says so after the engine's own message.
TEST_F(WindowsTest, FailedOpensNameTheFileOrTheVolume) {
  BoxRecorder boxes;
  EXPECT_FALSE(frame_->OpenImage(QStringLiteral("/nonexistent/x.img")));
  EXPECT_TRUE(boxes.Saw(QStringLiteral("文件打开失败：/nonexistent/x.img（No such file or directory）")));
  if (!HaveTool("xfs_db")) GTEST_SKIP() << "xfs_db missing";
  TempDir dir;
  const std::string image = UnpackXfsFixture(dir, "proto-v5");
  ASSERT_FALSE(image.empty());
  ASSERT_EQ(RunTool({"xfs_db", "-x", "-c", "sb 0", "-c", "write -d rootino 0", image}).status, 0);
  ASSERT_TRUE(frame_->OpenImage(QString::fromStdString(image)));
  const DiskRow* row = Disks().RowAt(Disks().index(0, 0, Disks().index(0, 0)));
  CVolumeWindow* w = OpenByDoubleClick(row);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_TRUE(boxes.Saw(QStringLiteral("根目录 inode 0 不在卷内！")));
  EXPECT_TRUE(boxes.Saw(row->texts[0] + QStringLiteral(" 的文件系统无法打开，可试“扫描丢失文件”。")));
}

TEST_F(WindowsTest, ToolbarOrderMenuTextsAndKeys) {
  QToolBar* bar = frame_->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  const Command order[] = {kOpenImage, kCreateImage, kSearchPartitions, kPartitionTable, kFreeSpace,   kCreateRegion,
                           kReopen,    kRecover,     kRecoverChecked,   kSelectAll,      kUnselectAll, kScanFiles};
  ASSERT_EQ(bar->actions().size(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(bar->actions()[i], frame_->Action(order[i])) << i;
  EXPECT_EQ(frame_->Action(kRecoverChecked)->text(), QStringLiteral("恢复选中文件   Ctrl+S"));
  EXPECT_EQ(frame_->Action(kOpenImage)->iconText(), QStringLiteral("打开镜像文件"));
  // The disk tools are ready; volume commands wait for a volume.
  for (Command tool : {kCreateImage, kFreeSpace, kSearchPartitions, kScanDisk, kCreateRegion})
    EXPECT_TRUE(frame_->Action(tool)->isEnabled()) << tool;
  EXPECT_FALSE(frame_->Action(kSelectAll)->isEnabled());
  EXPECT_TRUE(frame_->Action(kOpenImage)->isEnabled());

  // F5 reaches select-all once a volume window is active.
  BoxRecorder boxes;
  ASSERT_TRUE(frame_->OpenImage(QString::fromStdString(SampleImage())));
  CVolumeWindow* w = OpenByDoubleClick(VolumeRow(0, QStringLiteral("Partition2")));
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitIdle(w));
  EXPECT_TRUE(frame_->Action(kSelectAll)->isEnabled());
  EXPECT_FALSE(frame_->Action(kOpenImage)->isEnabled());
  frame_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
  QTest::keyClick(frame_.get(), Qt::Key_F5);
  EXPECT_EQ(w->FolderModel()->data(w->FolderModel()->VolumeIndex(), Qt::CheckStateRole).toInt(), Qt::Checked);
  QTest::keyClick(frame_.get(), Qt::Key_F4);
  EXPECT_EQ(w->FolderModel()->data(w->FolderModel()->VolumeIndex(), Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(WindowsTest, ExitDuringAnOpenStopsItAndWaits) {
  BoxRecorder yes(true);
  TempDir dir;
  const std::string image = UnpackXfsFixture(dir, "live-v5");
  ASSERT_TRUE(frame_->OpenImage(QString::fromStdString(image)));
  CVolumeWindow* w = OpenByDoubleClick(Disks().RowAt(Disks().index(0, 0, Disks().index(0, 0))));
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->Working());  // the worker waits at its first report
  frame_->close();
  EXPECT_FALSE(frame_->isVisible());
  EXPECT_FALSE(w->Working());
  EXPECT_TRUE(w->OpenProgress()->block().StopRequested());
  EXPECT_LT(w->Totals().files, 764u);
}

TEST_F(WindowsTest, ExitAsksAndCancelKeepsTheWindows) {
  BoxRecorder no(false);
  frame_->close();
  EXPECT_TRUE(frame_->isVisible());
  ASSERT_FALSE(no.boxes.empty());
  EXPECT_EQ(no.boxes.back().text, QStringLiteral("您真的要退出程序吗?"));
  BoxRecorder yes(true);
  frame_->close();
  EXPECT_FALSE(frame_->isVisible());
}

TEST(StartUpTest, WindowPositionFile) {
  EnsureApplication();
  TempDir dir;
  struct Case {
    const char* text;
    QPoint position;
  };
  const Case cases[] = {{"100\n50\n", {100, 50}}, {"x\n70", {0, 70}}, {"", {0, 0}}, {"30", {30, 0}}};
  for (const Case& c : cases) {
    std::ofstream(dir.File("syspos.txt")) << c.text;
    EXPECT_EQ(ReadWindowPosition(QString::fromStdString(dir.File("syspos.txt"))), c.position) << c.text;
  }
  EXPECT_EQ(ReadWindowPosition(QString::fromStdString(dir.File("missing.txt"))), QPoint(0, 0));
  // F1 opens a help document that exists.
  EXPECT_TRUE(CMainFrame::HelpDocument().endsWith(QStringLiteral("/index.zh_CN.html")));  // the language is Chinese
}

TEST(DestinationDialogTest, FatBoxOnlyForFatVolumesAndTheBrowsedFolder) {
  EnsureApplication();
  CMySaveFileDlg fat(nullptr, true), xfs(nullptr, false);
  EXPECT_EQ(fat.windowTitle(), QStringLiteral("Recover"));
  EXPECT_FALSE(fat.FatBox()->isHidden());
  EXPECT_TRUE(fat.UseFat());
  EXPECT_TRUE(xfs.FatBox()->isHidden());
  EXPECT_FALSE(xfs.UseFat());
  EXPECT_FALSE(xfs.ReportBox()->isHidden());
  EXPECT_FALSE(xfs.WriteReport()) << "the report is asked for, not written by default";
  const std::pair<const char*, const char*> cases[] = {{"/tmp/out/", "/tmp/out"}, {"/", "/"}, {"", ""}, {"/a", "/a"}};
  for (const auto& [browsed, field] : cases) {
    xfs.Field()->setText(QStringLiteral("old"));
    xfs.TakeBrowsedFolder(QString::fromLatin1(browsed));
    EXPECT_EQ(xfs.Destination(), QString::fromLatin1(field));
  }
}

}  // namespace
}  // namespace vellumar::test::app
