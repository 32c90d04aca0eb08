// The summary at the end of a save: totals, stopped or ended, every item not written and every
// damaged item with its unreadable bytes or attributes, long lists cut with a count.
#include "app/save_summary.h"

#include <gtest/gtest.h>

#include "app_test_support.h"

namespace vellumar::test::app {
namespace {

using vellumar::app::SaveSummaryText;
using vellumar::app::ShowSaveSummary;

TEST(SaveSummary, TotalsReasonsAndDamagedFiles) {
  EnsureApplication();
  SaveTotals whole;
  // The initialiser order is bytes, files, folders, while the text names files and folders first
  // and bytes last.
  whole.saved = {1234, 3, 2};
  EXPECT_EQ(SaveSummaryText(whole), QStringLiteral("保存结束：已保存 3 个文件，2 个文件夹，1234 字节"));

  // Copying the totals leaves the stop flag as the only cause of the changed opening words.
  SaveTotals broken = whole;
  broken.stopped = true;
  // Skipped items and failures share one list and one count, skipped first: 1 + 1 gives the 2
  // below.
  broken.skipped = {{"/gone", "no node"}};
  broken.failures = {{"/out/a.txt", "Read-only file system"}};
  // The four rows cover unreadable bytes alone, attributes alone, both joined on one line, and
  // content that can't be trusted although its byte count is 0.
  broken.damaged = {{"/out/b.bin", 4096, "", ""},
                    {"/out/c.txt", 0, "attribute block 3 is unreadable", ""},
                    {"/out/d.bin", 512, "attribute block 0 is not mapped", ""},
                    {"/out/e.bin", 0, "", "inode checksum mismatch"}};
  EXPECT_EQ(SaveSummaryText(broken),
            QStringLiteral("保存已停止：已保存 3 个文件，2 个文件夹，1234 字节\n\n"
                           "2 项未能保存：\n/gone：no node\n/out/a.txt：Read-only file system\n\n"
                           "4 项含无法读取的部分：\n/out/b.bin：4096 字节无法读取（已写为零）\n"
                           "/out/c.txt：扩展属性未能全部读取（attribute block 3 is unreadable）\n"
                           "/out/d.bin：512 字节无法读取（已写为零）；扩展属性未能全部读取（attribute block 0 is not mapped）\n"
                           "/out/e.bin：内容不可信（inode checksum mismatch）"));

  // The list is cut after 20 rows: of /f0 to /f24, /f19 is the last shown and 25 - 20 = 5 are only
  // counted.
  SaveTotals many;
  for (int i = 0; i < 25; ++i) many.failures.push_back({"/f" + std::to_string(i), "write error"});
  const QString text = SaveSummaryText(many);
  EXPECT_TRUE(text.contains(QStringLiteral("25 项未能保存：")));
  EXPECT_TRUE(text.contains(QStringLiteral("/f19：write error")));
  EXPECT_FALSE(text.contains(QStringLiteral("/f20：")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("……另有 5 项")));

  BoxRecorder boxes;
  ShowSaveSummary(nullptr, broken);
  // Fatal on a mismatch, because the next lines index the first box.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("保存结果"));
  EXPECT_EQ(boxes.boxes[0].text, SaveSummaryText(broken));
}

}  // namespace
}  // namespace vellumar::test::app
