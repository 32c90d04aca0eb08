// The save commands in the real windows (offscreen) on the kernel-made volume live-v5: one
// progress over the whole single save with its files, bytes, rate and time left, and the
// destination dialog's times-and-permissions choice as the written items show it.
#include <sys/stat.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>
#include <ctime>
#include <set>

#include "app/disk_list_model.h"
#include "app/disk_list_window.h"
#include "app/folder_tree_model.h"
#include "app/progress_dialog.h"
#include "app/save_figures.h"
#include "app/save_file_dialog.h"
#include "app/volume_window.h"
#include "app_test_support.h"
#include "browse/subtree_totals.h"
#include "recover/kept_attributes.h"
#include "support/node_tree.h"

namespace vellumar::test::app {
namespace {

using namespace vellumar::app;
namespace fs = std::filesystem;

class SaveProgressTest : public FrameTest {
 protected:
  // live-v5 opened in its volume window, the root folder "." selected; nullptr on failure.
  CVolumeWindow* OpenLiveVolume() {
    const std::string image = UnpackXfsFixture(dir_, "live-v5");
    if (image.empty() || !frame_->OpenImage(QString::fromStdString(image))) return nullptr;
    CDiskListModel& disks = *frame_->DiskListWindow()->Model();
    const QModelIndex row = disks.index(0, 0, disks.index(0, 0));
    QTreeView* tree = frame_->DiskListWindow()->Tree();
    tree->setCurrentIndex(row);
    emit tree->doubleClicked(row);
    CVolumeWindow* w = frame_->ActiveVolume();
    if (w == nullptr || !WaitFor([w] { return !w->Working(); })) return nullptr;
    CFolderTreeModel* folders = w->FolderModel();
    w->FolderView()->setCurrentIndex(folders->index(0, 0, folders->VolumeIndex()));
    return w;
  }

  TempDir dir_;
};

// "恢复文件" of the whole volume: the bar begins once and only grows over the save's bytes
// (a restart per file would drop it to 0 at each of the 766 files), the status says what runs
// once, and the detail line ends at every file of the volume written.
TEST_F(SaveProgressTest, SingleSaveIsOneProgressOverTheWholeSave) {
  BoxRecorder boxes;
  CVolumeWindow* w = OpenLiveVolume();
  ASSERT_NE(w, nullptr);
  const SizeTotals total = TotalSubtree(w->Engine()->Root());
  ASSERT_EQ(total.files, 766u);  // 764 files and 2 links
  CProgressDlg* dialog = w->SaveProgress();
  auto* bar = dialog->findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  std::vector<int> shown;
  QObject::connect(bar, &QProgressBar::valueChanged, [&shown](int value) { shown.push_back(value); });
  std::vector<QString> details;
  const TempDir out;
  w->SaveSelectedTo(false, QString::fromStdString(out.path().string()));
  EXPECT_EQ(dialog->StatusLabel(), QStringLiteral("正在保存文件"));
  // A second single save is refused while this one runs (its worker waits for this thread to
  // show its first step), and leaves this one's dialog as it is.
  w->SaveSelectedTo(false, QString::fromStdString(out.path().string()));
  EXPECT_TRUE(boxes.Saw(QStringLiteral("等待当前保存操作完成")));
  EXPECT_TRUE(dialog->isVisible());
  ASSERT_TRUE(WaitFor([&] {
    if (dialog->isVisible()) details.push_back(dialog->DetailLabel());
    return !w->Working();
  }));

  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "the bar went back";
  EXPECT_LE(shown.size(), 101u) << "more reports than the save's 100 steps";
  EXPECT_GT(shown.back(), 0);
  EXPECT_EQ(dialog->DetailLabel().section(QStringLiteral("，"), 0, 1),
            SaveFiguresText(total, total, 1).section(QStringLiteral("，"), 0, 1));
  for (const QString& d : details) EXPECT_TRUE(d.isEmpty() || d.startsWith(QStringLiteral("已保存 "))) << d.toStdString();
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_TRUE(boxes.boxes.back().text.startsWith(
      QStringLiteral("保存结束：已保存 %1 个文件，").arg(total.files)))
      << boxes.boxes.back().text.toStdString();
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(out.path()), fs::recursive_directory_iterator{}),
            static_cast<std::ptrdiff_t>(total.files + total.folders - 1));  // the root "." is the destination
}

// A stop in the middle of "恢复文件" cuts the running file off: the save ends stopped, and
// every file it left is either whole (the SHA-256 of the original) or listed as not written
// and shorter than the original.
TEST_F(SaveProgressTest, AStoppedSingleSaveLeavesNoFileLookingWhole) {
  BoxRecorder boxes;
  CVolumeWindow* w = OpenLiveVolume();
  ASSERT_NE(w, nullptr);
  CProgressDlg* dialog = w->SaveProgress();
  auto* bar = dialog->findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  QObject::connect(bar, &QProgressBar::valueChanged, dialog, [dialog](int value) {
    if (value > 0 && !dialog->block().StopRequested()) dialog->StopButton()->click();
  });
  const TempDir out;
  w->SaveSelectedTo(false, QString::fromStdString(out.path().string()));
  ASSERT_TRUE(WaitFor([w] { return !w->Working(); }));
  const SaveTotals totals = w->Scheduler().SingleTotals();
  EXPECT_TRUE(totals.stopped);
  std::set<std::string> notWritten;
  for (const ItemFailure& f : totals.failures) notWritten.insert(f.path);
  const nlohmann::json manifest = ReadJson(fs::path(VELLUMAR_SOURCE_DIR) / "tests/fixtures/xfs/live-v5.json");
  std::size_t whole = 0;
  for (const auto& e : manifest.at("entries")) {
    const fs::path path = out.path() / e.at("path").get<std::string>().substr(1);
    // Links count as written files; the disk order may write them first (they have no bytes).
    if (e.at("type") == "symlink" && fs::is_symlink(path)) ++whole;
    if (e.at("type") != "file") continue;
    if (!fs::exists(path)) continue;
    if (notWritten.count(path.string()) != 0) {
      EXPECT_LT(fs::file_size(path), e.at("size").get<uint64_t>()) << path << " looks whole";
    } else {
      EXPECT_EQ(Sha256(path.string()), e.at("sha256").get<std::string>()) << path;
      ++whole;
    }
  }
  EXPECT_LT(whole, 764u) << "the stop came after the end";
  EXPECT_EQ(whole, totals.saved.files);
}

// The destination dialog's box, checked by default: kept, every file and folder written
// carries its node's modification time and permission bits; cleared, none does (each has
// the time it was written and the permission bits of a file created here). The kernel made
// every item 0644 or 0755, the bits a file or folder created here gets too: some nodes are
// given others, so that the choice shows in the bits as well as in the times.
TEST_F(SaveProgressTest, TheDestinationDialogsTimesAndPermissionsChoiceIsObeyed) {
  BoxRecorder boxes;
  CVolumeWindow* w = OpenLiveVolume();
  ASSERT_NE(w, nullptr);
  const auto nodes = TreePaths(w->Engine()->Root());
  const mode_t mask = ::umask(022);
  ::umask(mask);
  int stamped = 0;
  for (const auto& [path, node] : nodes) {
    if (node->IsSymlink() || ++stamped % 50 != 0) continue;
    auto& record = const_cast<FsNode&>(*node);
    record.mode = static_cast<uint16_t>((record.mode & ~0777) | (node->IsFolder() ? 0700 : 0600));
  }
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    const TempDir out;
    bool boxDefault = false;
    WhenShown<CMySaveFileDlg>([&](CMySaveFileDlg& dialog) {
      boxDefault = dialog.KeepAttributes();
      dialog.Field()->setText(QString::fromStdString(out.path().string()));
      dialog.KeepBox()->setChecked(keep);
      dialog.accept();
    });
    const std::time_t started = std::time(nullptr);
    w->SaveSelected(false);
    ASSERT_TRUE(WaitFor([w] { return !w->Working(); }));
    EXPECT_TRUE(boxDefault) << "kept unless the operator says otherwise";
    int files = 0, differentModes = 0;
    for (const auto& [path, node] : nodes) {
      if (node->IsSymlink()) continue;
      struct stat st {};
      ASSERT_EQ(::lstat((out.path() / path).c_str(), &st), 0) << path;
      const uint16_t permissions = st.st_mode & 07777;
      if (keep) {
        EXPECT_EQ(static_cast<int64_t>(st.st_mtime), static_cast<int64_t>(node->modifyTime)) << path;
        EXPECT_EQ(permissions, KeptPermissions(*node)) << path;
      } else {
        EXPECT_GE(st.st_mtime, started) << path << " kept its time";
        EXPECT_EQ(permissions, (node->IsFolder() ? 0755 : 0644) & ~mask) << path;
      }
      files += node->IsFile();
      differentModes += KeptPermissions(*node) != ((node->IsFolder() ? 0755 : 0644) & ~mask);
    }
    EXPECT_EQ(files, 764);
    EXPECT_GT(differentModes, 0) << "no node whose permission bits would show the choice";
  }
}

}  // namespace
}  // namespace vellumar::test::app

namespace vellumar::test::app {
namespace {

// The rate is the bytes so far over the seconds so far, the time left the rest at that rate,
// rounded up to whole seconds; neither is known before a byte and a moment have passed.
TEST(SaveFiguresTest, RateAndTimeLeftFromTheBytesSoFar) {
  EnsureApplication();
  const struct {
    SizeTotals done, total;
    double seconds;
    const char* text;
  } cases[] = {
      {{0, 0, 0}, {4096, 3, 0}, 0.0, "已保存 0 / 3 个文件，0 / 4.0KB，--/秒，剩余 --"},
      {{0, 0, 0}, {4096, 3, 0}, 2.0, "已保存 0 / 3 个文件，0 / 4.0KB，--/秒，剩余 --"},
      {{1536, 1, 0}, {4096, 3, 0}, 1.0, "已保存 1 / 3 个文件，1.5KB / 4.0KB，1.5KB/秒，剩余 0:00:02"},
      {{1024, 1, 0}, {3687424, 9, 0}, 1.0, "已保存 1 / 9 个文件，1.0KB / 3.5MB，1.0KB/秒，剩余 1:00:00"},
      {{4096, 3, 0}, {4096, 3, 0}, 0.5, "已保存 3 / 3 个文件，4.0KB / 4.0KB，8.0KB/秒，剩余 0:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vellumar::app::SaveFiguresText(c.done, c.total, c.seconds), QString::fromUtf8(c.text));
  }
}

}  // namespace
}  // namespace vellumar::test::app
