// The language choice of the View menu: every window's texts, Qt's own buttons and the engines'
// messages switch at once, and the choice is kept for the next start.
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include "app/app_test_support.h"
#include "app/disk_list_window.h"
#include "app/texts.h"
#include "browse/statistics.h"

namespace vellumar::test::app {
namespace {

using vellumar::app::CMainFrame;
using vellumar::i18n::Language;

QStringList MenuTitles(CMainFrame& frame) {
  QStringList titles;
  for (QAction* a : frame.menuBar()->actions()) titles << a->text();
  return titles;
}

// The "视图" menu's action of a language, found by its own name.
QAction* LanguageAction(CMainFrame& frame, const QString& name) {
  for (QAction* menu : frame.menuBar()->actions()) {
    if (menu->menu() == nullptr) continue;
    for (QAction* sub : menu->menu()->actions()) {
      if (sub->menu() == nullptr) continue;
      for (QAction* a : sub->menu()->actions())
        if (a->text() == name) return a;
    }
  }
  return nullptr;
}

QString CancelButtonText() {
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  return box.button(QDialogButtonBox::Cancel)->text();
}

QString ToolBarLabel(CMainFrame& frame) {
  // The toolbar shown (one replaced goes once the event loop runs).
  for (QToolBar* bar : frame.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
    if (!bar->isHidden()) return bar->actions().front()->iconText();
  return {};
}

TEST(LanguageTest, TheViewMenuSwitchesEveryTextAtOnceAndTheChoiceIsKept) {
  EnsureApplication();
  QStandardPaths::setTestModeEnabled(true);  // the settings go to a test folder
  vellumar::app::SetLanguage(Language::kChinese);
  vellumar::app::AppContext context;
  CMainFrame frame(context);
  frame.show();
  const auto shortcuts = frame.actions().size();
  const QTreeView* disks = frame.DiskListWindow()->Tree();

  EXPECT_EQ(MenuTitles(frame),
            (QStringList{"文件(&F)", "工具(&T)", "恢复(&R)", "视图(&V)", "帮助(&H)"}));
  EXPECT_EQ(frame.Action(vellumar::app::kOpenImage)->text(), QStringLiteral("打开镜像文件     Ctrl+O"));
  EXPECT_EQ(CancelButtonText(), QStringLiteral("取消"));  // Qt's own translation

  QAction* english = LanguageAction(frame, QStringLiteral("English"));
  ASSERT_NE(english, nullptr);
  EXPECT_FALSE(english->isChecked());
  english->trigger();

  EXPECT_EQ(vellumar::app::CurrentLanguage(), Language::kEnglish);
  EXPECT_EQ(MenuTitles(frame), (QStringList{"&File", "&Tool", "&Recover", "&View", "&Help"}));
  EXPECT_EQ(frame.Action(vellumar::app::kOpenImage)->text(), QStringLiteral("Open image file     Ctrl+O"));
  EXPECT_EQ(ToolBarLabel(frame), QStringLiteral("Open image file"));
  EXPECT_EQ(frame.StatusPane(0), QStringLiteral("Ready"));
  EXPECT_EQ(disks->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Disk"));
  EXPECT_EQ(CancelButtonText(), QStringLiteral("Cancel"));
  EXPECT_EQ(vellumar::app::T(StatisticsText(SizeTotals{1536, 1, 0})),
            QStringLiteral("Statistics: 1.5KB in 0 folders holding 1 files"));
  EXPECT_TRUE(CMainFrame::HelpDocument().endsWith(QStringLiteral("/index.html")));
  // The keys are made anew with the menus, never twice, and reach the new commands.
  EXPECT_EQ(frame.actions().size(), shortcuts);
  {
    BoxRecorder boxes;
    for (QAction* key : frame.actions())
      if (key->shortcut() == QKeySequence(QStringLiteral("Ctrl+Alt+J"))) key->trigger();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes.front().text, QStringLiteral("Choose a source"));
  }
  ASSERT_NE(LanguageAction(frame, QStringLiteral("English")), nullptr);
  EXPECT_TRUE(LanguageAction(frame, QStringLiteral("English"))->isChecked());
  // Kept for the next start, whatever the locale.
  EXPECT_EQ(vellumar::app::StartLanguage(), Language::kEnglish);

  LanguageAction(frame, QStringLiteral("中文"))->trigger();
  EXPECT_EQ(MenuTitles(frame).front(), QStringLiteral("文件(&F)"));
  EXPECT_EQ(frame.StatusPane(0), QStringLiteral("就绪"));
  EXPECT_EQ(disks->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("磁盘"));
  EXPECT_EQ(vellumar::app::T(StatisticsText(SizeTotals{1536, 1, 0})),
            QStringLiteral("文件统计： 1.5KB在0个文件夹中包含 1个文件"));
  EXPECT_TRUE(CMainFrame::HelpDocument().endsWith(QStringLiteral("/index.zh_CN.html")));
  EXPECT_EQ(vellumar::app::StartLanguage(), Language::kChinese);
}

}  // namespace
}  // namespace vellumar::test::app
