// The progress dialog and its block: range, steps and positions as the bar shows them, the
// activity dots, stop and close, and reports from a worker that wait for the dialog.
#include "app/progress_dialog.h"

#include <QPushButton>
#include <atomic>
#include <thread>

#include "app/texts.h"
#include "app_test_support.h"

namespace vellumar::test::app {
namespace {

using vellumar::app::CProgressDlg;

class ProgressDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    CProgressDlg::ResetActivity();
  }
};

TEST_F(ProgressDialogTest, BeginStepsAndPositionsStayWithinTheRange) {
  CProgressDlg dialog(nullptr);
  dialog.Start(QStringLiteral("展开分区文件"));
  dialog.Begin(10, 4);
  EXPECT_EQ(dialog.StatusLabel(), QStringLiteral("正在展开分区文件"));
  EXPECT_EQ(dialog.Position(), 0u);
  dialog.Advance();
  dialog.Advance();
  EXPECT_EQ(dialog.Position(), 8u);
  EXPECT_EQ(dialog.BarText(), QStringLiteral("80%"));
  dialog.Advance();  // 12 would pass the bound
  EXPECT_EQ(dialog.Position(), 10u);
  dialog.SetPosition(3);
  EXPECT_EQ(dialog.Position(), 3u);
  dialog.SetPosition(1000);
  EXPECT_EQ(dialog.Position(), 10u);
  EXPECT_EQ(dialog.BarText(), QStringLiteral("100%"));
  dialog.Begin(5, 1);
  dialog.Advance(1000000);  // coalesced steps never overshoot either
  EXPECT_EQ(dialog.Position(), 5u);
}

TEST_F(ProgressDialogTest, ActivityShowsOneToSixDotsThenHoldsAndStartsAgain) {
  CProgressDlg dialog(nullptr);
  dialog.Begin(100, 1);
  const char* expected[] = {".", "..", "...", "....", ".....", "......", "......", "."};
  for (const char* dots : expected) {
    dialog.Advance();
    EXPECT_EQ(dialog.ActivityLabel(), QString::fromLatin1(dots));
  }
  // The counter is shared: a second dialog goes on where the first stopped.
  CProgressDlg other(nullptr);
  other.SetPosition(1);
  EXPECT_EQ(other.ActivityLabel(), QStringLiteral(".."));
}

TEST_F(ProgressDialogTest, StopAndCloseSetTheFlagButTheOperationsCloseDoesNot) {
  CProgressDlg dialog(nullptr);
  dialog.Start(QStringLiteral("扫描丢失文件"));
  dialog.StopButton()->click();
  EXPECT_TRUE(dialog.block().StopRequested());
  EXPECT_EQ(dialog.StatusLabel(), QStringLiteral("正在分析文件，请稍后!"));
  EXPECT_TRUE(dialog.isVisible());  // open until the operation closes it

  dialog.block().SetStop(false);
  dialog.Finish();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(dialog.block().StopRequested());

  dialog.Start(QStringLiteral("扫描丢失文件"));
  dialog.close();  // the operator's close button
  EXPECT_TRUE(dialog.block().StopRequested());
}

TEST_F(ProgressDialogTest, WorkerReportsWaitUntilTheDialogShowsThem) {
  CProgressDlg dialog(nullptr);
  dialog.Start(QStringLiteral("正在保存文件"));
  std::atomic<int> reached{0};
  std::atomic<uint64_t> seenAtReturn{0};
  std::jthread worker([&] {
    dialog.block().BeginRange(50, 0);
    dialog.block().SetPosition(20);
    reached = 1;
    while (reached != 2) std::this_thread::yield();
    for (int i = 0; i < 5; ++i) dialog.block().Step();
    dialog.block().Flush();
    dialog.block().SetStatus("正在分析文件，请稍后！");
    reached = 3;
  });
  ASSERT_TRUE(WaitFor([&] { return reached == 1; }));
  // The worker came back from SetPosition: the dialog had shown it.
  seenAtReturn = dialog.Position();
  EXPECT_EQ(seenAtReturn.load(), 20u);
  EXPECT_EQ(dialog.Upper(), 50u);
  reached = 2;
  ASSERT_TRUE(WaitFor([&] { return reached == 3; }));
  EXPECT_EQ(dialog.Position(), 25u);
  EXPECT_EQ(dialog.block().StatusText(), "正在分析文件，请稍后！");
  EXPECT_FALSE(dialog.block().StopRequested());
  dialog.StopButton()->click();
  EXPECT_TRUE(dialog.block().StopRequested());  // what the worker polls
}

}  // namespace
}  // namespace vellumar::test::app

namespace vellumar::test::app {
namespace {

TEST(TranslationTest, EnglishLocaleLoadsTheBuiltInTranslationChineseKeepsTheSource) {
  EnsureApplication();
  QTranslator chinese;
  EXPECT_FALSE(vellumar::app::InstallTranslation(chinese, QLocale(QLocale::Chinese, QLocale::China)));
  QTranslator english;
  ASSERT_TRUE(vellumar::app::InstallTranslation(english, QLocale(QLocale::English, QLocale::UnitedStates)));
  {
    CProgressDlg dialog(nullptr);
    EXPECT_EQ(dialog.StopButton()->text(), QStringLiteral("Stop"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Progress"));
  }
  QCoreApplication::removeTranslator(&english);
  CProgressDlg dialog(nullptr);
  EXPECT_EQ(dialog.StopButton()->text(), QStringLiteral("停止"));
}

}  // namespace
}  // namespace vellumar::test::app
