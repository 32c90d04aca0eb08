// The preview pane and the volume search on real volumes: mkfs.xfs puts a JPEG (whole and
// cut short), a PNG, a text and a binary file on a volume; the pane shows each in its mode,
// with the volume offset of every hex row and unreadable bytes as "??". The search lists the
// hits of a pattern with their paths on the sample disk's XFS volume, and selecting one selects
// its row in its folder; the deleted-only box lists deleted items alone.
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>

#include "app/disk_list_model.h"
#include "app/disk_list_window.h"
#include "app/file_list_model.h"
#include "app/folder_tree_model.h"
#include "app/hex_view.h"
#include "app/picture_view.h"
#include "app/preview_pane.h"
#include "app/search_hits_model.h"
#include "app/volume_search_panel.h"
#include "app/volume_window.h"
#include "app_test_support.h"
#include "browse/node_text.h"
#include "support/fault_device.h"
#include "support/node_tree.h"
#include "xfs/xfs_test_image.h"

namespace vellumar::test::app {
namespace {

using namespace vellumar::app;

// Draws a blue field with a yellow rectangle over its middle half and returns it encoded in the
// named format. At 320 x 200 the yellow covers x 80 to 239 and y 50 to 149, so the pixel (160,
// 100) that a test reads is well away from the edges JPEG blurs.
std::string Encoded(const char* format, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(image.rect(), QColor(30, 90, 160));
  painter.fillRect(QRect(width / 4, height / 4, width / 2, height / 2), QColor(240, 200, 40));
  // The painter has to let go of the image before it is encoded.
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    // The skip returns from SetUp and keeps the test body from running, so no test meets the
    // engine or pane that were not made.
    if (!HaveTool("mkfs.xfs")) GTEST_SKIP() << "mkfs.xfs missing";
    jpeg_ = Encoded("JPEG", 320, 200);
    binary_.resize(20000);
    // i * 7 alone would repeat every 256 bytes; i >> 8 adds one per block, so byte 0 is 0 and byte
    // 256 is 1792 + 1, stored as 1. A row read from a neighbouring block therefore does not match.
    for (std::size_t i = 0; i < binary_.size(); ++i) binary_[i] = static_cast<char>(i * 7 + (i >> 8));
    image_ = MakeXfsImage(dir_, "preview",
                          {{"photo.jpg", 'f', jpeg_},
                           {"cut.jpg", 'f', jpeg_.substr(0, jpeg_.size() / 2)},
                           {"logo.png", 'f', Encoded("PNG", 64, 48)},
                           {"notes.txt", 'f', "第一行 line one\nsecond line\n"},
                           {"data.bin", 'f', binary_},
                           {"folder", 'd', ""}},
                          {});
    opened_ = OpenImageFile(image_);
    ASSERT_TRUE(opened_.view);
    engine_ = Open(*opened_.view);
    pane_ = std::make_unique<CPreviewPane>();
    pane_->resize(700, 500);
    pane_->show();
  }

  // Builds an XFS engine over any view, so a test can set a second one over a failing device
  // beside engine_. A failed build is recorded but the engine is still returned.
  std::unique_ptr<FsEngine> Open(const VolumeView& view) {
    auto engine = MakeEngine(FsKind::kXfs, view, messages_);
    NullProgress progress;
    EXPECT_TRUE(engine->Build(ScanKind::kOpen, progress));
    return engine;
  }

  // Looks among the root's direct children only. The node lies in the engine's tree, so it is
  // valid no longer than the engine; an unknown name fails the test and gives null.
  static const FsNode* Child(const FsEngine& engine, const std::string& name) {
    for (const FsNode& c : engine.Root().children)
      if (c.name == name) return &c;
    ADD_FAILURE() << name;
    return nullptr;
  }

  // Shows the node and waits until its content is displayed.
  bool Preview(const FsEngine& engine, const std::string& name) {
    bool shown = false;
    // Connected before Show, so the signal cannot be missed however soon the content is there.
    const auto connection = QObject::connect(pane_.get(), &CPreviewPane::shown, [&] { shown = true; });
    pane_->Show(&engine, Child(engine, name));
    const bool ok = WaitFor([&] { return shown; }, 20000);
    // The lambda holds a reference to the local flag, so the connection must end before the
    // return, also after a timeout; a later signal would otherwise write to a dead variable.
    QObject::disconnect(connection);
    return ok;
  }

  // Members are destroyed in reverse order: the pane first, then the engine whose nodes it was
  // given, then the view and device beneath, and the directory with the image last.
  TempDir dir_;
  std::string jpeg_;
  std::string binary_;
  std::string image_;
  OpenImage opened_;
  RecordingMessages messages_;
  std::unique_ptr<FsEngine> engine_;
  std::unique_ptr<CPreviewPane> pane_;
};

TEST_F(PreviewTest, EachKindOfFileOpensInItsMode) {
  ASSERT_TRUE(Preview(*engine_, "photo.jpg"));
  EXPECT_EQ(pane_->CurrentMode(), CPreviewPane::kPicture);
  EXPECT_TRUE(pane_->ModeOffered(CPreviewPane::kHex));
  EXPECT_FALSE(pane_->ModeOffered(CPreviewPane::kText));
  EXPECT_EQ(pane_->PictureView()->Picture().size(), QSize(320, 200));
  EXPECT_TRUE(pane_->PictureView()->Note().isEmpty()) << pane_->PictureView()->Note().toStdString();
  // The picture's centre is the yellow square, whatever JPEG made of its edges.
  EXPECT_GT(qRed(pane_->PictureView()->Picture().pixel(160, 100)), 200);

  ASSERT_TRUE(Preview(*engine_, "cut.jpg"));
  EXPECT_EQ(pane_->CurrentMode(), CPreviewPane::kPicture);
  EXPECT_FALSE(pane_->PictureView()->Picture().isNull());  // what decodes is shown
  EXPECT_TRUE(pane_->PictureView()->Note().contains(QStringLiteral("图片不完整")));

  ASSERT_TRUE(Preview(*engine_, "logo.png"));
  EXPECT_EQ(pane_->CurrentMode(), CPreviewPane::kPicture);
  EXPECT_EQ(pane_->PictureView()->Picture().size(), QSize(64, 48));

  ASSERT_TRUE(Preview(*engine_, "notes.txt"));
  EXPECT_EQ(pane_->CurrentMode(), CPreviewPane::kText);
  EXPECT_FALSE(pane_->ModeOffered(CPreviewPane::kPicture));
  EXPECT_EQ(pane_->TextView()->toPlainText(), QStringLiteral("第一行 line one\nsecond line\n"));
  pane_->SetMode(CPreviewPane::kHex);
  EXPECT_EQ(pane_->CurrentMode(), CPreviewPane::kHex);
  pane_->SetMode(CPreviewPane::kPicture);  // not offered for text
  EXPECT_EQ(pane_->CurrentMode(), CPreviewPane::kHex);

  ASSERT_TRUE(Preview(*engine_, "data.bin"));
  EXPECT_EQ(pane_->CurrentMode(), CPreviewPane::kHex);
  EXPECT_FALSE(pane_->ModeOffered(CPreviewPane::kText));
  const CHexView& hex = *pane_->HexView();
  const int perRow = hex.BytesPerRow();
  // Rounded up, so that a last row that is not full counts too: 20000 bytes at 24 per row would
  // make 834 rows, not 833.
  ASSERT_EQ(hex.Rows(), static_cast<int>((binary_.size() + perRow - 1) / perRow));
  // Row 1: its file offset, its volume offset, and its bytes as they lie at that offset.
  const QStringList row = hex.RowText(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  EXPECT_EQ(row[0].toULongLong(nullptr, 16), static_cast<uint64_t>(perRow));
  std::vector<std::byte> onVolume(static_cast<std::size_t>(perRow));
  // The volume is read at the offset the row prints, past the pane. The loop then compares twice:
  // the row with the volume, and the volume with the content written, which for row 1 begins at
  // byte perRow.
  opened_.view->Read(row[1].toULongLong(nullptr, 16), onVolume);
  for (int i = 0; i < perRow; ++i) {
    EXPECT_EQ(row[2 + i].toUInt(nullptr, 16), static_cast<unsigned>(onVolume[static_cast<std::size_t>(i)])) << i;
    EXPECT_EQ(onVolume[static_cast<std::size_t>(i)], static_cast<std::byte>(binary_[static_cast<std::size_t>(perRow + i)]));
  }

  // Show is called directly and the result checked without waiting: the rows of data.bin have to
  // be gone as soon as the folder is selected.
  pane_->Show(engine_.get(), Child(*engine_, "folder"));
  EXPECT_EQ(pane_->HexView()->Rows(), 0);
  EXPECT_FALSE(pane_->ModeOffered(CPreviewPane::kText));
}

TEST_F(PreviewTest, UnreadableBytesShowAsSuchAndALaterSelectionWins) {
  // The sector holding byte 5000 of data.bin fails.
  const FsNode* node = Child(*engine_, "data.bin");
  const PreviewBytes good = ReadPreviewBytes(*engine_, *node);
  // The intact engine tells where byte 5000 lies. Its volume offset serves as a device offset here
  // because the volume begins at the start of the image.
  const uint64_t sector = *good.VolumeOffsetOf(5000) / 512;
  FaultDevice faulty(*opened_.device, FaultPlan{{sector}, {}, {}, {}, {}});
  auto view = OpenRangeView(faulty, 0, faulty.Size());
  auto damaged = Open(*view);
  ASSERT_TRUE(Preview(*damaged, "data.bin"));
  // One failed sector of 512 bytes costs 4096 bytes of the file. Byte 5000 lies in the stretch
  // from 4096 to 8191, so row 0 must still show its bytes.
  EXPECT_TRUE(pane_->Heading().contains(QStringLiteral("4096 字节无法读取"))) << pane_->Heading().toStdString();
  const CHexView& hex = *pane_->HexView();
  const QString bad = hex.RowText(5000 / hex.BytesPerRow());
  EXPECT_TRUE(bad.contains(QStringLiteral("?? ??"))) << bad.toStdString();
  EXPECT_TRUE(bad.contains(QStringLiteral("  -  "))) << bad.toStdString();  // no volume offset
  EXPECT_FALSE(hex.RowText(0).contains(QStringLiteral("??")));

  // Two selections in a row: the first read is dropped, the second shown.
  bool shown = false;
  QObject::connect(pane_.get(), &CPreviewPane::shown, [&] { shown = true; });
  pane_->Show(engine_.get(), Child(*engine_, "photo.jpg"));
  pane_->Show(engine_.get(), Child(*engine_, "notes.txt"));
  // The flag alone could have been set by the first read while the second is still under way, so
  // the wait also asks that nothing is being read.
  ASSERT_TRUE(WaitFor([&] { return shown && !pane_->Reading(); }));
  EXPECT_EQ(pane_->CurrentMode(), CPreviewPane::kText);
  EXPECT_TRUE(pane_->Heading().contains(QStringLiteral("notes.txt")));
  pane_->Release();
  EXPECT_FALSE(pane_->Reading());
}

TEST(VolumeSearch, DeletedOnlyAndPatternsOnAHandMadeTree) {
  EnsureApplication();
  // Declared before the panel and so destroyed after it: the hits point at nodes of this tree.
  SmallTree t;  // a (a1, a2 deleted, sub deleted (s1)), b, f
  CVolumeSearchPanel panel;
  panel.SetTree(&t.root);
  // Ticking the box starts the search by itself, and with no pattern it lists each deleted item:
  // a2 and the folder sub. s1 lies in a deleted folder but is not marked deleted, so it is not a
  // hit.
  panel.DeletedOnlyBox()->setChecked(true);
  ASSERT_TRUE(WaitFor([&] { return !panel.Searching(); }));
  CSearchHitsModel& hits = *panel.Hits();
  ASSERT_EQ(hits.rowCount(), 2);
  EXPECT_EQ(hits.NodeAt(hits.index(0, 0)), t.a2);
  EXPECT_EQ(hits.data(hits.index(0, 1)).toString(), QStringLiteral("/a/a2"));
  EXPECT_EQ(hits.data(hits.index(1, 2)).toString(), QStringLiteral("已删除文件夹"));
  // Matching ignores case and ? stands for exactly one character, so the pattern fits s1 but not
  // sub, which is why the deleted-only search comes back empty.
  panel.PatternField()->setText(QStringLiteral("S?"));
  panel.SearchNow();
  ASSERT_TRUE(WaitFor([&] { return !panel.Searching(); }));
  EXPECT_EQ(hits.rowCount(), 0);  // s1 is not deleted
  // Clearing the box searches again with the pattern kept, and s1 appears.
  panel.DeletedOnlyBox()->setChecked(false);
  ASSERT_TRUE(WaitFor([&] { return !panel.Searching(); }));
  ASSERT_EQ(hits.rowCount(), 1);
  EXPECT_EQ(hits.data(hits.index(0, 1)).toString(), QStringLiteral("/a/sub/s1"));
  EXPECT_TRUE(panel.StatusText().contains(QStringLiteral("找到 1 项")));
  panel.SetTree(nullptr);  // the tree goes: its hits with it
  EXPECT_EQ(hits.rowCount(), 0);
}

TEST(VolumeSearch, HitsOfTheSampleVolumeSelectTheirRows) {
  EnsureApplication();
  BoxRecorder boxes;
  AppContext context;
  auto frame = std::make_unique<CMainFrame>(context);
  frame->resize(1280, 800);
  frame->show();
  ASSERT_TRUE(frame->OpenImage(QString::fromStdString(SampleImage())));
  CDiskListModel& disks = *frame->DiskListWindow()->Model();
  QTreeView* tree = frame->DiskListWindow()->Tree();
  CVolumeWindow* volume = nullptr;
  // Goes through the volumes of the first disk and stops at the first XFS one that opens; column 2
  // of a row holds the file system's name.
  for (int r = 0; r < disks.rowCount(disks.index(0, 0)) && volume == nullptr; ++r) {
    const QModelIndex index = disks.index(r, 0, disks.index(0, 0));
    if (disks.RowAt(index)->texts[2] != QStringLiteral("SGI XFS")) continue;
    tree->setCurrentIndex(index);
    emit tree->doubleClicked(index);
    volume = frame->ActiveVolume();
  }
  ASSERT_NE(volume, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !volume->Working(); }));

  CVolumeSearchPanel& search = *volume->Search();
  // Real key events with no call of SearchNow: typing alone must start the search. The capitals
  // also check that case is ignored, as the files end in .txt.
  QTest::keyClicks(search.PatternField(), QStringLiteral("*.TXT"));
  // Searching() may also be false before the typing has started a search, so the wait asks for
  // visible hits as well.
  ASSERT_TRUE(WaitFor([&] { return !search.HitsView()->isHidden() && !search.Searching() && search.Hits()->rowCount() > 0; }));
  // Every hit is a .txt file of the manifest, listed by its path.
  const nlohmann::json manifest = ReadJson(std::filesystem::path(VELLUMAR_BINARY_DIR) / "samples/sample.json");
  std::set<std::string> expected;
  for (const auto& v : manifest.at("disks").at(0).at("volumes")) {
    if (v.at("fs") != "SGI XFS") continue;
    for (const auto& e : v.at("entries")) {
      const std::string path = e.at("path").get<std::string>();
      // The length test keeps size() - 4 from wrapping below zero on a short path.
      if (path.size() > 4 && path.substr(path.size() - 4) == ".txt") expected.insert(path);
    }
  }
  CSearchHitsModel& hits = *search.Hits();
  std::set<std::string> listed;
  // Gathered in a set, so the order in which the search lists its hits does not matter.
  for (int r = 0; r < hits.rowCount(); ++r) listed.insert(hits.data(hits.index(r, 1)).toString().toStdString());
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(listed, expected);

  // The deepest hit: selecting it lists its folder with its row current, and previews it.
  int deepest = 0;
  // Depth is the number of slashes in the path: /a/b.txt with two beats /c.txt with one, and the
  // first of equals stays. A deep hit makes the folder tree reach a folder further down.
  for (int r = 1; r < hits.rowCount(); ++r)
    if (hits.data(hits.index(r, 1)).toString().count('/') > hits.data(hits.index(deepest, 1)).toString().count('/'))
      deepest = r;
  const FsNode* hit = hits.NodeAt(hits.index(deepest, 0));
  bool shown = false;
  QObject::connect(volume->Preview(), &CPreviewPane::shown, [&] { shown = true; });
  search.HitsView()->setCurrentIndex(hits.index(deepest, 0));
  // Folder and file rows are checked at once, so selecting a hit has to move both views before it
  // returns; only the preview is waited for.
  EXPECT_EQ(volume->FolderModel()->NodeAt(volume->FolderView()->currentIndex()), hit->parent);
  EXPECT_EQ(volume->FileModel()->NodeAt(volume->FileView()->currentIndex()), hit);
  ASSERT_TRUE(WaitFor([&] { return shown; }));
  EXPECT_EQ(volume->Preview()->CurrentMode(), CPreviewPane::kText);
  volume->StopAndWait();
}

}  // namespace
}  // namespace vellumar::test::app
