// The tree and list models over hand-built node trees: the model contract (checked by
// QAbstractItemModelTester), the check-box rules and the file list's batches of 100.
#include <QAbstractItemModelTester>
#include <QColor>

#include "app/check_rules.h"
#include "app/disk_list_model.h"
#include "app/file_list_model.h"
#include "app/folder_tree_model.h"
#include "app_test_support.h"

namespace vellumar::test::app {
namespace {

using namespace vellumar::app;

XfsNode& Add(XfsNode& parent, const std::string& name, uint8_t type, uint64_t inode, uint64_t size = 0) {
  XfsNode& child = parent.children.emplace_back();
  child.name = name;
  child.SetNodeType(type);
  child.inodeNumber = inode;
  child.size = size;
  child.parent = &parent;
  return child;
}

// root "." with folders a (files a1, a2 and folder a/sub with s1) and b (empty), a file f
// and an entry of unknown type.
struct SmallTree {
  XfsNode root;
  XfsNode *a, *a1, *a2, *sub, *s1, *b, *f;
  SmallTree() {
    root.name = ".";
    root.SetNodeType(node_type::kFolder);
    root.inodeNumber = 128;
    a = &Add(root, "a", node_type::kFolder, 200);
    a1 = &Add(*a, "a1", node_type::kFile, 201, 10);
    a2 = &Add(*a, "a2", node_type::kDeletedFile, 202, 20);
    sub = &Add(*a, "sub", node_type::kDeletedFolder, 203);
    s1 = &Add(*sub, "s1", node_type::kFile, 204, 40);
    b = &Add(root, "b", node_type::kFolder, 300);
    f = &Add(root, "f", node_type::kFile, 400, 5);
    Add(root, "unread", node_type::kUnknown, 500);
  }
};

TEST(CheckRulesTest, StatesCarryDownAndFoldersFollowTheirChildren) {
  EnsureApplication();
  struct Case {
    const char* what;
    std::function<void(SmallTree&)> act;
    uint8_t root, a, sub, s1, a1;
  };
  const Case cases[] = {
      {"checking a folder checks everything below it", [](SmallTree& t) { SetCheck(*t.a, 1); }, 2, 1, 1, 1, 1},
      {"one file of a folder marks the folders above partly checked", [](SmallTree& t) { SetCheck(*t.s1, 1); }, 2, 2,
       1, 1, 0},
      {"every child checked makes the folder checked", [](SmallTree& t) {
         SetCheck(*t.a1, 1);
         SetCheck(*t.a2, 1);
         SetCheck(*t.sub, 1);
       }, 2, 1, 1, 1, 1},
      {"unchecking one child of a checked folder leaves it partly checked", [](SmallTree& t) {
         SetCheck(*t.a, 1);
         SetCheck(*t.a2, 0);
       }, 2, 2, 1, 1, 1},
      {"unchecking every child unchecks the folders above", [](SmallTree& t) {
         SetCheck(*t.s1, 1);
         SetCheck(*t.s1, 0);
       }, 0, 0, 0, 0, 0},
      {"the root checked: all; the unread entry does not hold it back", [](SmallTree& t) { SetCheck(t.root, 1); },
       1, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmallTree t;
    c.act(t);
    EXPECT_EQ(t.root.CheckState(), c.root);
    EXPECT_EQ(t.a->CheckState(), c.a);
    EXPECT_EQ(t.sub->CheckState(), c.sub);
    EXPECT_EQ(t.s1->CheckState(), c.s1);
    EXPECT_EQ(t.a1->CheckState(), c.a1);
  }
}

TEST(FolderTreeModelTest, FoldersOnlyWithTotalsIdentifyingColumnsAndChecks) {
  EnsureApplication();
  SmallTree t;
  CFolderTreeModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.Reset(QStringLiteral("p5"));
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.rowCount(model.VolumeIndex()), 0);

  const SizeTotals totals = model.Fill(t.root);
  EXPECT_EQ(totals.files, 4u);  // a1, a2 (deleted), s1, f
  EXPECT_EQ(totals.folders, 4u);  // ".", a, sub, b
  EXPECT_EQ(totals.bytes, 75u);
  const QModelIndex volume = model.VolumeIndex();
  EXPECT_EQ(model.data(volume).toString(), QStringLiteral("p5"));
  ASSERT_EQ(model.rowCount(volume), 1);
  const QModelIndex dot = model.index(0, 0, volume);
  EXPECT_EQ(model.data(dot).toString(), QStringLiteral("."));
  ASSERT_EQ(model.rowCount(dot), 2);  // a and b; files get no items
  const QModelIndex a = model.index(0, 0, dot);
  EXPECT_EQ(model.data(a.sibling(0, 1)).toString(), QStringLiteral("200"));
  EXPECT_EQ(model.data(a.sibling(0, 2)).toString(), QStringLiteral("1970-01-01 00:00:00"));
  const QModelIndex sub = model.index(0, 0, a);
  EXPECT_EQ(model.NodeAt(sub), t.sub);
  EXPECT_EQ(model.data(sub, Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
  EXPECT_FALSE(model.data(a, Qt::ForegroundRole).isValid());

  // A check on the volume item stands for the whole tree.
  ASSERT_TRUE(model.setData(volume, Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(t.f->CheckState(), 1);
  EXPECT_EQ(model.data(sub, Qt::CheckStateRole).toInt(), Qt::Checked);
  ASSERT_TRUE(model.setData(sub, Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_EQ(model.data(a, Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
  EXPECT_EQ(model.data(volume, Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
}

TEST(FileListModelTest, RowsComeInBatchesOfAHundredAndShowTheEightColumns) {
  EnsureApplication();
  XfsNode folder;
  folder.name = "big";
  folder.SetNodeType(node_type::kFolder);
  folder.inodeNumber = 99;
  for (int i = 0; i < 250; ++i) {
    const uint8_t type = i == 5 ? node_type::kUnknown : (i == 7 ? node_type::kDeletedFile : node_type::kFile);
    Add(folder, "f" + std::to_string(i) + ".txt", type, 1000 + i, i);
  }
  CFileListModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.List(&folder);
  EXPECT_EQ(model.rowCount(), 99);  // the unread entry counts towards the batch but gets no row
  EXPECT_EQ(model.LoadedChildren(), 100u);
  EXPECT_TRUE(model.canFetchMore({}));
  model.fetchMore({});
  EXPECT_EQ(model.rowCount(), 199);
  model.fetchMore({});
  EXPECT_EQ(model.rowCount(), 249);
  EXPECT_FALSE(model.canFetchMore({}));

  const QModelIndex deleted = model.index(6, 0);  // f7: the unread f5 has no row
  const char* expected[] = {"f7.txt", "已删除文件", "7", "1970-01-01 00:00:00", "1970-01-01 00:00:00",
                            "1970-01-01 00:00:00", "1007", "99"};
  for (int c = 0; c < CFileListModel::kColumns; ++c)
    EXPECT_EQ(model.data(deleted.sibling(6, c)).toString(), QString::fromUtf8(expected[c])) << c;
  EXPECT_EQ(model.data(deleted, Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));

  // A checked row: the folder follows.
  ASSERT_TRUE(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(folder.CheckState(), check_state::kPartlyChecked);
  model.List(nullptr);
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_FALSE(model.canFetchMore({}));
}

TEST(DiskListModelTest, GroupsAreGreenAndPartitionNamesStayUnique) {
  EnsureApplication();
  DiskList disks;
  DiskInfo disk;
  disk.vendorId = "ACME";
  disk.productId = "D1";
  disk.diskNumber = "0";
  disk.sizeBytes = 50000000;
  PartitionInfo p1;
  p1.name = "sda1";
  p1.driveLetter = "/mnt/x";
  p1.typeByte = 0x83;
  p1.fsMarker = "SGI XFS";
  p1.startSector = 2048;
  p1.sectorCount = 97;  // 49,664 bytes
  PartitionInfo p2 = p1;
  p2.name = "sda2";  // the same mount text: listed by its name
  p2.typeByte = 0x0C;
  disk.partitions = {p1, p2};
  disks.Append(disk);
  DiskInfo group;
  group.vendorId = "vg0";
  group.kind = disk_kind::kLvmGroup;
  group.extentSize = 8192;
  group.sizeBytes = 200ull << 30;
  LvmLogicalVolume lv;
  lv.name = "data";
  lv.sizeSectors = 1000000;
  lv.fsMarker = "SGI XFS";
  lv.segments.push_back({});
  lv.segments.back().pvStartExtent = 3;
  group.logicalVolumes = {lv};
  disks.Append(group);

  CDiskListModel model(disks);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(model.rowCount(), 2);
  const QModelIndex d = model.index(0, 0);
  EXPECT_EQ(model.data(d).toString(), QStringLiteral("ACMED10"));
  EXPECT_EQ(model.data(d.siblingAtColumn(4)).toString(), QStringLiteral("47.7 MB"));
  const QModelIndex first = model.index(0, 0, d), second = model.index(1, 0, d);
  EXPECT_EQ(model.data(first).toString(), QStringLiteral("/mnt/x"));
  EXPECT_EQ(model.data(second).toString(), QStringLiteral("sda2"));
  EXPECT_EQ(model.data(first.siblingAtColumn(2)).toString(), QStringLiteral("SGI XFS"));
  EXPECT_EQ(model.data(second.siblingAtColumn(2)).toString(), QStringLiteral("FAT32"));
  EXPECT_EQ(model.data(first.siblingAtColumn(3)).toString(), QStringLiteral("1.0 MB"));
  EXPECT_EQ(model.data(first.siblingAtColumn(4)).toString(), QStringLiteral("48.5 KB"));
  EXPECT_FALSE(model.data(first, Qt::ForegroundRole).isValid());

  const QModelIndex g = model.index(1, 0);
  EXPECT_EQ(model.data(g.siblingAtColumn(2)).toString(), QStringLiteral("LVM"));
  EXPECT_EQ(model.data(g.siblingAtColumn(4)).toString(), QStringLiteral("200.0 GB"));
  EXPECT_EQ(model.data(g, Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
  const QModelIndex v = model.index(0, 0, g);
  EXPECT_EQ(model.data(v).toString(), QStringLiteral("data"));
  EXPECT_EQ(model.data(v.siblingAtColumn(3)).toString(), QStringLiteral("12.0 MB"));  // 3 × 8192 × 512
  EXPECT_EQ(model.data(v, Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
}

}  // namespace
}  // namespace vellumar::test::app
