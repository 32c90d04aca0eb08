// Volume windows over FAT volumes made by mkfs.vfat, mformat and mtools: the window opens
// with Ctrl+N and reads nothing, the lost-file scan asks for its kind, the deleted-files scan
// shows the deleted entries and the fixed folders, the formatted-volume scan the old folders
// by their clusters, and the saves follow the "是否以FAT做参考" box byte-exact.
#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <set>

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
#include "fat/fat_format.h"
#include "fat/fat_test_image.h"

namespace vellumar::test::app {
namespace {

using namespace vellumar::app;
namespace fs = std::filesystem;

const std::string kRoot(fat::kRootFolderName);

// A deleted entry's name lost its first byte: its short name shows it as '?', a long name
// is kept whole.
bool SameName(const std::string& ours, const std::string& original) {
  return ours == original || (ours.size() == original.size() && ours[0] == '?' && ours.substr(1) == original.substr(1));
}

// SHA-256 of every file below folder.
std::multiset<std::string> DigestsBelow(const fs::path& folder) {
  std::multiset<std::string> digests;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) digests.insert(Sha256(entry.path().string()));
  }
  return digests;
}

// Every box shown was the summary at the end of a save; the list is emptied.
void ExpectOnlySaveSummaries(BoxRecorder& boxes) {
  for (const BoxRecorder::Box& box : boxes.boxes) {
    EXPECT_EQ(box.caption, QStringLiteral("保存结果")) << box.text.toStdString();
  }
  boxes.boxes.clear();
}

class FatWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    frame_ = std::make_unique<CMainFrame>(context_);
    frame_->resize(1200, 800);
    frame_->show();
  }
  void TearDown() override {
    BoxRecorder lateSummaries;  // a save's summary may come after the test's own recorder
    for (int i = 1; i < frame_->Tabs()->count(); ++i) {
      if (auto* w = qobject_cast<CVolumeWindow*>(frame_->Tabs()->widget(i))) w->StopAndWait();
    }
    frame_.reset();
  }

  // Lists the unpacked fixture and opens its one volume with Ctrl+N; nullptr when it cannot.
  CVolumeWindow* OpenFixture(const std::string& name) {
    const std::string image = UnpackFixture(dir_, "fat", name);
    if (image.empty() || !frame_->OpenImage(QString::fromStdString(image))) return nullptr;
    CDiskListModel& disks = *frame_->DiskListWindow()->Model();
    const QModelIndex volume = disks.index(0, 0, disks.index(0, 0));
    if (!volume.isValid()) return nullptr;
    QTreeView* tree = frame_->DiskListWindow()->Tree();
    tree->setCurrentIndex(volume);
    // The double-click opens XFS volumes only.
    emit tree->doubleClicked(volume);
    if (frame_->Tabs()->count() != 1) return nullptr;
    frame_->Action(kNewDocument)->trigger();
    return frame_->ActiveVolume();
  }
  // Ctrl+L with the scan-kind dialog answered by choice (−1: OK without a choice, then
  // cancel); waits until the scan has ended.
  static void Scan(CVolumeWindow* w, CMainFrame& frame, int choice) {
    bool okIgnored = false;
    WhenShown<CSearchNoFileDlg>([&okIgnored, choice](CSearchNoFileDlg& dialog) {
      dialog.OkButton()->click();  // nothing chosen yet: the dialog stays
      okIgnored = dialog.isVisible() && dialog.Choice() == -1;
      if (choice < 0) {
        dialog.CancelButton()->click();
        return;
      }
      (choice == 0 ? dialog.DeletedButton() : dialog.FormattedButton())->click();
      dialog.OkButton()->click();
    });
    frame.Action(kScanFiles)->trigger();
    EXPECT_TRUE(okIgnored);
    EXPECT_TRUE(WaitFor([w] { return !w->Working(); }));
  }
  static QModelIndex TopItem(CVolumeWindow* w, std::string_view name) {
    CFolderTreeModel* m = w->FolderModel();
    const QModelIndex volume = m->VolumeIndex();
    for (int r = 0; r < m->rowCount(volume); ++r) {
      if (DisplayName(*m->NodeAt(m->index(r, 0, volume))) == name) return m->index(r, 0, volume);
    }
    return {};
  }
  static QModelIndex ChildItem(CVolumeWindow* w, const QModelIndex& parent, const std::string& name) {
    CFolderTreeModel* m = w->FolderModel();
    for (int r = 0; r < m->rowCount(parent); ++r) {
      if (SameName(DisplayName(*m->NodeAt(m->index(r, 0, parent))), name)) return m->index(r, 0, parent);
    }
    return {};
  }
  static QModelIndex Row(CVolumeWindow* w, const std::string& name) {
    CFileListModel* m = w->FileModel();
    for (int r = 0; r < m->rowCount(); ++r) {
      if (SameName(DisplayName(*m->NodeAt(m->index(r, 0))), name)) return m->index(r, 0);
    }
    return {};
  }
  QString StatisticsOf(CVolumeWindow* w, const QModelIndex& item) {
    w->FolderView()->setCurrentIndex(item);
    QString text;
    auto connection = QObject::connect(w, &CVolumeWindow::statisticsResult, [&text](const QString& t) { text = t; });
    w->Statistics(false);
    EXPECT_TRUE(WaitFor([&text] { return !text.isEmpty(); }));
    QObject::disconnect(connection);
    return text;
  }

  TempDir dir_;
  AppContext context_;
  std::unique_ptr<CMainFrame> frame_;
};

class FatDeletedScan : public FatWindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FatDeletedScan, ShowsTheDeletedItemsAndSavesThemByteExact) {
  BoxRecorder boxes;
  CVolumeWindow* w = OpenFixture(GetParam());
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->VolumeKind() == FsKind::kFat16 || w->VolumeKind() == FsKind::kFat32);
  // Nothing is read until a scan; the scan command waits for one.
  CFolderTreeModel* tree = w->FolderModel();
  EXPECT_FALSE(w->Working());
  EXPECT_EQ(tree->rowCount(tree->VolumeIndex()), 0);
  EXPECT_TRUE(frame_->Action(kScanFiles)->isEnabled());

  Scan(w, *frame_, 0);
  EXPECT_EQ(w->OpenProgress()->windowTitle(), QStringLiteral("扫描丢失文件"));
  EXPECT_FALSE(w->OpenProgress()->isVisible());
  // The fixed folders at the top, in their order; no "." above them.
  ASSERT_EQ(tree->rowCount(tree->VolumeIndex()), 3);
  const char* fixed[] = {"根目录", "零散目录", "扩展目录"};
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(tree->data(tree->index(r, 0, tree->VolumeIndex())).toString(), QString(fixed[r]));
  const QModelIndex root = TopItem(w, kRoot);
  // The totals count every folder below the volume item, the fixed ones too, and every file.
  uint64_t folders = 0, files = 0;
  for (const auto& [path, node] : PathsOf(w->Engine()->Root())) {
    folders += node->IsFolder();
    files += node->IsFile();
  }
  EXPECT_EQ(w->Totals().folders, folders);
  EXPECT_EQ(w->Totals().files, files);
  EXPECT_EQ(frame_->StatusPane(1), TotalsText(w->Totals()));

  // The deleted folder tree is drawn red; its deleted files are listed red as deleted files.
  const QModelIndex trash = ChildItem(w, root, "trash");
  ASSERT_TRUE(trash.isValid());
  EXPECT_EQ(tree->data(trash, Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
  ASSERT_TRUE(ChildItem(w, trash, "deep").isValid());
  w->FolderView()->setCurrentIndex(trash);
  const QModelIndex inner = Row(w, "inner1.txt");
  ASSERT_TRUE(inner.isValid());
  EXPECT_EQ(w->FileModel()->data(inner.siblingAtColumn(1)).toString(), QStringLiteral("已删除文件"));
  EXPECT_EQ(w->FileModel()->data(inner.siblingAtColumn(2)).toString(), QStringLiteral("1500"));
  EXPECT_EQ(w->FileModel()->data(inner, Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
  // A FAT row: the read time repeats the modification time; the parent is the folder's cluster.
  EXPECT_EQ(w->FileModel()->data(inner.siblingAtColumn(5)), w->FileModel()->data(inner.siblingAtColumn(4)));
  EXPECT_EQ(w->FileModel()->data(inner.siblingAtColumn(7)).toString(), tree->data(trash.siblingAtColumn(1)).toString());
  w->FolderView()->setCurrentIndex(root);
  ASSERT_TRUE(Row(w, "gone.txt").isValid());
  EXPECT_EQ(w->FileModel()->data(Row(w, "gone.txt").siblingAtColumn(1)).toString(), QStringLiteral("已删除文件"));
  EXPECT_EQ(w->FileModel()->data(Row(w, "notes.txt").siblingAtColumn(1)).toString(), QStringLiteral("正常文件"));
  // The carved pictures and documents.
  w->FolderView()->setCurrentIndex(TopItem(w, fat::kExtraFolderName));
  EXPECT_GE(w->FileModel()->rowCount(), 6);
  // The volume item lists the fixed folders as folders of size 0.
  w->FolderView()->setCurrentIndex(tree->VolumeIndex());
  ASSERT_EQ(w->FileModel()->rowCount(), 3);
  EXPECT_EQ(w->FileModel()->data(w->FileModel()->index(2, 0)).toString(), QString::fromUtf8(fat::kExtraFolderName));
  EXPECT_EQ(w->FileModel()->data(w->FileModel()->index(2, 1)).toString(), QStringLiteral("正常文件夹"));
  EXPECT_EQ(w->FileModel()->data(w->FileModel()->index(2, 7)).toString(), QString());

  // Statistics of the volume item count the whole volume, the fixed folders beside "根目录" too.
  const QString ofRoot = StatisticsOf(w, root);
  EXPECT_TRUE(ofRoot.startsWith(QStringLiteral("文件统计： "))) << ofRoot.toStdString();
  EXPECT_NE(StatisticsOf(w, tree->VolumeIndex()), ofRoot);
  EXPECT_NE(StatisticsOf(w, trash), ofRoot);
  boxes.boxes.clear();  // the statistics boxes

  // The volume item's box checks everything; the save writes the fixed folders with all
  // that was live or deleted whole, byte-exact.
  ASSERT_TRUE(tree->setData(tree->VolumeIndex(), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(tree->data(TopItem(w, fat::kExtraFolderName), Qt::CheckStateRole).toInt(), Qt::Checked);
  TempDir out;
  w->SaveCheckedTo(false, QString::fromStdString(out.path().string()));
  ASSERT_TRUE(WaitFor([w] { return !w->Working(); }));
  const fs::path saved = out.path() / kRoot;
  const std::multiset<std::string> digests = DigestsBelow(saved);
  for (const FatManifestFile& f : FatManifest()) {
    if (f.state == "overwritten") continue;
    EXPECT_GT(digests.count(f.sha256), 0u) << f.path;
    if (f.state != "deleted") {
      EXPECT_EQ(Sha256((saved / f.path.substr(1)).string()), f.sha256) << f.path;
    }
  }
  // The carved files: every picture and document is among them.
  const std::multiset<std::string> carved = DigestsBelow(out.path() / std::string(fat::kExtraFolderName));
  for (const char* path : {"/pics/photo.jpg", "/pics/lost.jpg", "/docs/report.doc", "/docs/sheet.xls"}) {
    for (const FatManifestFile& f : FatManifest()) {
      if (f.path == path) {
        EXPECT_GT(carved.count(f.sha256), 0u) << path;
      }
    }
  }

  // Reopening forgets the scan: only the volume item until the next one.
  w->Reopen();
  EXPECT_EQ(tree->rowCount(tree->VolumeIndex()), 0);
  EXPECT_TRUE(frame_->Action(kScanFiles)->isEnabled());
  ExpectOnlySaveSummaries(boxes);
}

INSTANTIATE_TEST_SUITE_P(Images, FatDeletedScan, ::testing::Values("fat16-s4", "fat32-s1"), [](const auto& info) {
  std::string name = info.param;
  for (char& c : name) c = c == '-' ? '_' : c;
  return name;
});

TEST_F(FatWindowTest, TheFatBoxOfTheDestinationDialogChoosesChainOrConsecutiveClusters) {
  BoxRecorder boxes;
  CVolumeWindow* w = OpenFixture("fat32-s1");
  ASSERT_NE(w, nullptr);
  Scan(w, *frame_, 0);
  const QModelIndex docs = ChildItem(w, TopItem(w, kRoot), "docs");
  ASSERT_TRUE(docs.isValid());
  std::map<std::string, std::string> manifest;
  for (const FatManifestFile& f : FatManifest()) manifest[f.path] = f.sha256;

  // Through the dialog, the box cleared: the fragmented file is read from consecutive
  // clusters, the others whole.
  w->FolderView()->setCurrentIndex(docs);
  TempDir consecutive;
  WhenShown<CMySaveFileDlg>([&consecutive](CMySaveFileDlg& dialog) {
    EXPECT_FALSE(dialog.FatBox()->isHidden());
    EXPECT_TRUE(dialog.FatBox()->isChecked());
    dialog.Field()->setText(QString::fromStdString(consecutive.path().string()));
    dialog.FatBox()->setChecked(false);
    dialog.accept();
  });
  frame_->Action(kRecover)->trigger();
  ASSERT_TRUE(WaitFor([w] { return !w->Working(); }));
  EXPECT_EQ(Sha256((consecutive.path() / "docs/a.bin").string()), manifest.at("/docs/a.bin"));
  EXPECT_NE(Sha256((consecutive.path() / "docs/frag.bin").string()), manifest.at("/docs/frag.bin"));

  // The box checked again: along the chain.
  TempDir chained;
  w->SaveSelectedTo(false, QString::fromStdString(chained.path().string()), true);
  ASSERT_TRUE(WaitFor([w] { return !w->Working(); }));
  EXPECT_EQ(Sha256((chained.path() / "docs/frag.bin").string()), manifest.at("/docs/frag.bin"));
  ExpectOnlySaveSummaries(boxes);

  // While a save reads by one choice, a save by the other waits; one by the same starts. The
  // single save runs on its worker without waiting for the window, so only the tries in which
  // it was still running once the other request had been answered are judged.
  ASSERT_TRUE(w->FolderModel()->setData(docs, Qt::Checked, Qt::CheckStateRole));
  bool judged = false;
  for (int attempt = 0; attempt < 20 && !judged; ++attempt) {
    TempDir first, other, second;
    boxes.boxes.clear();
    w->SaveSelectedTo(false, QString::fromStdString(first.path().string()), false);
    w->SaveCheckedTo(false, QString::fromStdString(other.path().string()), true);
    const bool refused = boxes.Saw(QStringLiteral("等待当前保存操作完成"));
    const bool otherStarted = w->Scheduler().BatchRunning();
    judged = w->Scheduler().SingleRunning();
    if (judged) {
      EXPECT_TRUE(refused);
      EXPECT_FALSE(otherStarted);
      w->SaveCheckedTo(false, QString::fromStdString(second.path().string()), false);
      EXPECT_TRUE(w->Scheduler().BatchRunning());
    }
    ASSERT_TRUE(WaitFor([w] { return !w->Working(); }));
    EXPECT_NE(Sha256((first.path() / "docs/frag.bin").string()), manifest.at("/docs/frag.bin"));
    if (judged) {
      EXPECT_NE(Sha256((second.path() / "docs/frag.bin").string()), manifest.at("/docs/frag.bin"));
    }
  }
  EXPECT_TRUE(judged) << "the single save ended before every conflicting request";
}

TEST_F(FatWindowTest, TheFormattedScanShowsTheOldFoldersByTheirClusters) {
  BoxRecorder boxes;
  CVolumeWindow* w = OpenFixture("fat32-formatted");
  ASSERT_NE(w, nullptr);
  CFolderTreeModel* tree = w->FolderModel();
  // Cancelled: nothing runs.
  Scan(w, *frame_, -1);
  EXPECT_EQ(tree->rowCount(tree->VolumeIndex()), 0);

  Scan(w, *frame_, 1);
  ASSERT_EQ(tree->rowCount(tree->VolumeIndex()), 1);
  const QModelIndex root = TopItem(w, kRoot);
  ASSERT_TRUE(root.isValid());
  ASSERT_GE(tree->rowCount(root), 4);
  for (int r = 0; r < tree->rowCount(root); ++r) {
    const QModelIndex folder = tree->index(r, 0, root);
    EXPECT_EQ(tree->data(folder).toString(), tree->data(folder.siblingAtColumn(1)).toString());
  }
  // The old files are saved from consecutive clusters: those written in one piece whole.
  ASSERT_TRUE(tree->setData(root, Qt::Checked, Qt::CheckStateRole));
  TempDir out;
  w->SaveCheckedTo(false, QString::fromStdString(out.path().string()));
  ASSERT_TRUE(WaitFor([w] { return !w->Working(); }));
  const std::multiset<std::string> digests = DigestsBelow(out.path());
  for (const FatManifestFile& f : FatManifest()) {
    if (f.path == "/docs/report.doc" || f.path == "/docs/sub/big.bin" || f.path == "/pics/photo.jpg") {
      EXPECT_GT(digests.count(f.sha256), 0u) << f.path;
    }
  }
  ExpectOnlySaveSummaries(boxes);
}

TEST_F(FatWindowTest, ScansAreRefusedWhileOneRuns) {
  BoxRecorder boxes;
  CVolumeWindow* w = OpenFixture("fat16-s4");
  ASSERT_NE(w, nullptr);
  // No events are handled here, so the scan's worker waits at its first report.
  w->StartScan(ScanKind::kDeleted);
  ASSERT_TRUE(w->Working());
  w->ScanLostFiles();  // refused before the dialog would show
  w->StartScan(ScanKind::kFormatted);
  w->Reopen();
  ASSERT_EQ(boxes.boxes.size(), 3u);
  for (const auto& box : boxes.boxes) {
    EXPECT_EQ(box.caption, QStringLiteral("error"));
    EXPECT_EQ(box.text, QStringLiteral("等待当前操作完成，请稍后！"));
  }
  EXPECT_FALSE(frame_->CloseVolumeWindow(w));
  // Stopped: the tree shows what the scan had found.
  w->OpenProgress()->StopButton()->click();
  ASSERT_TRUE(WaitFor([w] { return !w->Working(); }));
  EXPECT_TRUE(TopItem(w, kRoot).isValid());
  EXPECT_TRUE(frame_->CloseVolumeWindow(w));
}

}  // namespace
}  // namespace vellumar::test::app
