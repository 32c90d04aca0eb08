// The file list of a large folder in a real view: every row reachable by the scroll bar and
// the keyboard, texts made only for the rows shown, and sorts by column over the whole folder
// (folders first, checks and the current row kept, back to the directory's order).
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <string>

#include "app/file_list_model.h"
#include "app/file_list_order.h"
#include "app/tree_list_view.h"
#include "app_test_support.h"
#include "support/node_tree.h"

namespace vellumar::test::app {
namespace {

using namespace vellumar::app;
using vellumar::test::Add;

constexpr int kEntries = 50000;

// 50,000 entries in directory order: every 1,000th a folder, the rest files of scattered
// sizes and times; number i for the i-th entry.
struct LargeFolder {
  FsNode folder;
  LargeFolder() {
    folder.name = "large";
    folder.SetNodeType(node_type::kFolder);
    folder.number = 7;
    for (int i = 0; i < kEntries; ++i) {
      const bool isFolder = i % 1000 == 500;
      FsNode& n =
          Add(folder, (isFolder ? "d" : "f") + std::to_string(i), isFolder ? node_type::kFolder : node_type::kFile,
              static_cast<uint64_t>(i), isFolder ? 0 : (static_cast<uint64_t>(i) * 7919) % 100003);
      n.changeTime = (static_cast<int64_t>(i) * 104729) % 1000003;
      n.modifyTime = 2000000000 - n.changeTime;
      n.accessTime = n.changeTime % 1000;
    }
  }
};

// The list model that remembers the rows whose texts a view asked for.
class CountingModel : public CFileListModel {
 public:
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
    if (role == Qt::DisplayRole) asked.insert(index.row());
    return CFileListModel::data(index, role);
  }
  mutable QSet<int> asked;
};

// Constructed after EnsureApplication().
struct ShownList {
  explicit ShownList(FsNode& folder) {
    view.setModel(&model);
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(true);
    view.EnableSorting();
    view.resize(900, 500);
    model.List(&folder);
    view.show();
    QCoreApplication::processEvents();
  }
  void Paint() {
    view.viewport()->grab();
    QCoreApplication::processEvents();
  }
  int TopRow() const { return view.indexAt(QPoint(5, 2)).row(); }
  // The row is wholly in the viewport.
  bool Shows(int row) const {
    const QRect rect = view.visualRect(model.index(row, 0));
    return rect.isValid() && rect.top() >= 0 && rect.bottom() < view.viewport()->height();
  }
  void ClickHeading(int column) {
    QHeaderView* header = view.header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(column) + 5, 5));
  }
  CountingModel model;
  CTreeListView view;
};

TEST(FileListViewTest, ScrollRangeCoversTheWholeFolderAndAJumpShowsTheLastRow) {
  EnsureApplication();
  LargeFolder large;
  ShownList list(large.folder);
  ASSERT_EQ(list.model.rowCount(), kEntries);
  list.Paint();
  EXPECT_EQ(list.TopRow(), 0);

  // The thumb dragged to the end shows the last entry; dragged half-way, the middle of the
  // folder.
  QScrollBar* bar = list.view.verticalScrollBar();
  bar->setValue(bar->maximum());
  list.Paint();
  EXPECT_TRUE(list.Shows(kEntries - 1));
  EXPECT_FALSE(list.Shows(kEntries - 100));
  bar->setValue(bar->maximum() / 2);
  list.Paint();
  EXPECT_NEAR(list.TopRow(), kEntries / 2, 50);

  // End and Home go to the last and the first row at once.
  QTest::keyClick(&list.view, Qt::Key_End);
  list.Paint();
  EXPECT_EQ(list.view.currentIndex().row(), kEntries - 1);
  EXPECT_TRUE(list.Shows(kEntries - 1));
  EXPECT_EQ(list.model.data(list.view.currentIndex()).toString(), QStringLiteral("f49999"));
  EXPECT_EQ(list.model.NodeAt(list.view.currentIndex()), &large.folder.children.back());
  QTest::keyClick(&list.view, Qt::Key_Home);
  list.Paint();
  EXPECT_EQ(list.view.currentIndex().row(), 0);
  EXPECT_EQ(list.TopRow(), 0);

  // A jump to any row shows it; only the rows shown had their texts made.
  list.view.scrollTo(list.model.index(31234, 0), QAbstractItemView::PositionAtTop);
  list.Paint();
  EXPECT_EQ(list.TopRow(), 31234);
  EXPECT_TRUE(list.model.asked.contains(31234));
  EXPECT_LT(list.model.asked.size(), 1000);
}

// The text a row is ordered by in a column: names are a letter and the entry's number, so
// they go by that number; times are texts of a sortable form.
QString OrderText(const CFileListModel& model, int row, int column) {
  if (column == 0) return QString::number(model.NodeAt(model.index(row, 0))->number);
  return model.data(model.index(row, column)).toString();
}

bool InOrder(const QString& a, const QString& b, int column, Qt::SortOrder order) {
  const bool numeric = column == 0 || column == 2 || column == 6;
  const int c =
      numeric ? (a.toLongLong() < b.toLongLong() ? -1 : a.toLongLong() > b.toLongLong()) : QString::compare(a, b);
  return order == Qt::AscendingOrder ? c <= 0 : c >= 0;
}

TEST(FileListViewTest, HeadingClicksSortTheWholeFolderFoldersFirstKeepingChecksAndTheCurrentRow) {
  EnsureApplication();
  LargeFolder large;
  ShownList list(large.folder);
  CFileListModel& model = list.model;
  EXPECT_EQ(list.view.header()->sortIndicatorSection(), -1);
  for (int r : {0, 1, 499, 500, kEntries - 1}) {  // the directory's order
    EXPECT_EQ(model.NodeAt(model.index(r, 0))->number, static_cast<uint64_t>(r)) << r;
  }

  // Checks on three entries (one a folder) and the current row on a fourth.
  FsNode* checked[] = {model.NodeAt(model.index(10, 0)), model.NodeAt(model.index(500, 0)),
                       model.NodeAt(model.index(kEntries - 2, 0))};
  for (FsNode* node : checked) ASSERT_TRUE(model.setData(model.IndexOf(node), Qt::Checked, Qt::CheckStateRole));
  FsNode* current = model.NodeAt(model.index(40000, 0));
  list.view.setCurrentIndex(model.index(40000, 0));

  list.ClickHeading(2);
  EXPECT_EQ(model.SortColumn(), 2);
  EXPECT_EQ(list.view.header()->sortIndicatorSection(), 2);
  EXPECT_EQ(list.view.header()->sortIndicatorOrder(), Qt::AscendingOrder);
  EXPECT_TRUE(list.view.header()->isSortIndicatorShown());
  list.ClickHeading(2);
  EXPECT_EQ(model.SortOrder(), Qt::DescendingOrder);
  EXPECT_EQ(model.NodeAt(list.view.currentIndex()), current);
  for (FsNode* node : checked) {
    EXPECT_EQ(node->CheckState(), check_state::kChecked);
    EXPECT_EQ(model.data(model.IndexOf(node), Qt::CheckStateRole).toInt(), Qt::Checked);
  }

  // Every column, both ways: the 50 folders first, each group in the column's order, equal
  // values in the directory's order.
  for (int column : {0, 1, 2, 3, 4, 5, 6}) {
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
      list.view.sortByColumn(column, order);
      int bad = 0;
      for (int r = 0; r < kEntries; ++r) {
        const FsNode* node = model.NodeAt(model.index(r, 0));
        if (node->IsFolder() != (r < 50)) ++bad;
        if (r == 0 || r == 50) continue;
        const FsNode* before = model.NodeAt(model.index(r - 1, 0));
        const QString a = OrderText(model, r - 1, column), b = OrderText(model, r, column);
        if (!InOrder(a, b, column, order)) ++bad;
        if (column != 0 && a == b && before->number > node->number) ++bad;
      }
      EXPECT_EQ(bad, 0) << "column " << column << " order " << order;
    }
  }
  // Names by their numbers: f9 before f10.
  list.view.sortByColumn(0, Qt::AscendingOrder);
  EXPECT_EQ(model.data(model.index(50, 0)).toString(), QStringLiteral("f0"));
  EXPECT_EQ(model.data(model.index(59, 0)).toString(), QStringLiteral("f9"));
  EXPECT_EQ(model.data(model.index(60, 0)).toString(), QStringLiteral("f10"));

  // Another folder listed keeps the sort; the third click on a heading returns to the
  // directory's order.
  model.List(nullptr);
  model.List(&large.folder);
  EXPECT_EQ(model.data(model.index(60, 0)).toString(), QStringLiteral("f10"));
  list.ClickHeading(0);
  list.ClickHeading(0);
  EXPECT_EQ(list.view.header()->sortIndicatorSection(), -1);
  EXPECT_EQ(model.SortColumn(), -1);
  for (int r : {0, 500, kEntries - 1}) EXPECT_EQ(model.NodeAt(model.index(r, 0))->number, static_cast<uint64_t>(r));
}

TEST(FileListViewTest, SizeAndNumberColumnsShowWholeValuesWithinTheWidth) {
  EnsureApplication();
  FsNode folder;
  folder.SetNodeType(node_type::kFolder);
  folder.number = 18446744073709551000u;
  Add(folder, "huge.bin", node_type::kFile, 18446744073709551615u, 18446744073709551615u);
  Add(folder, "small", node_type::kFile, 5, 1);
  CFileListModel model;
  CTreeListView view;
  view.setModel(&model);
  view.setRootIsDecorated(false);
  view.SetColumnShares({4, 2, 1, 3, 3, 3, 1, 1}, 18);
  view.SetWholeValueColumns({2, 6, 7});
  view.resize(900, 300);
  view.show();
  model.List(&folder);
  QCoreApplication::processEvents();
  const QAbstractItemView& asked = view;  // the size hint is public there
  for (int column : {2, 6, 7}) {
    EXPECT_GE(view.header()->sectionSize(column), asked.sizeHintForColumn(column)) << column;
  }
  EXPECT_GE(view.header()->sectionSize(2),
            view.fontMetrics().horizontalAdvance(QStringLiteral("18446744073709551615")));
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);  // the other columns made room
  EXPECT_GT(view.header()->sectionSize(0), 0);
}

TEST(FileListOrderTest, NamesCompareWithoutCaseAndByTheValueOfTheirNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"f2", "f10", -1},
      {"f10", "f2", 1},
      {"a", "B", -1},
      {"File", "file", -1},
      {"file", "File", 1},
      {"f01", "f1", -1},
      {"f1", "f01", 1},
      {"x", "x", 0},
      {"ab", "abc", -1},
      {"9", "10", -1},
      {"a9b", "a10a", -1},
      {"z", "\xE4\xB8\xAD", -1},
      {"f99999999999999999999999", "f100000000000000000000000", -1},
  };
  for (const Case& c : cases) {
    const int got = CompareNames(c.a, c.b);
    EXPECT_EQ(got < 0 ? -1 : got > 0, c.expected) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace vellumar::test::app
