// The tree and list models over hand-built node trees: the model contract (checked by
// QAbstractItemModelTester) and the file list's rows and columns.
#include <QAbstractItemModelTester>
#include <QColor>

#include "app/disk_list_model.h"
#include "app/disk_list_window.h"
#include "app/file_list_model.h"
#include "app/folder_tree_model.h"
#include "app_test_support.h"
#include "core/logical_volume_view.h"
#include "support/node_tree.h"

namespace vellumar::test::app {
namespace {

using namespace vellumar::app;
using vellumar::test::Add;
using vellumar::test::SmallTree;

// Walks the folder model through its stages: Reset leaves a bare volume item, Fill puts the tree
// under it and returns its totals, and setData then spreads check states up and down. The later
// steps use indexes and states made by the earlier ones, so their order matters.
TEST(FolderTreeModelTest, FoldersOnlyWithTotalsIdentifyingColumnsAndChecks) {
  EnsureApplication();
  SmallTree t;
  CFolderTreeModel model;
  // Attached before the first Reset so that the tester sees every change the model signals. In
  // Fatal mode a broken model rule ends the whole test program, not just this test.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.Reset(QStringLiteral("p5"));
  ASSERT_EQ(model.rowCount(), 1);
  // Until Fill runs, the volume item stands alone without children.
  EXPECT_EQ(model.rowCount(model.VolumeIndex()), 0);

  const SizeTotals totals = model.Fill(t.root);
  EXPECT_EQ(totals.files, 4u);    // a1, a2 (deleted), s1, f
  EXPECT_EQ(totals.folders, 4u);  // ".", a, sub, b
  EXPECT_EQ(totals.bytes, 75u);
  // Fetched anew after Fill, since a plain QModelIndex is not to be kept across changes to its
  // model.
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
  // An invalid variant leaves the colour to the view, so an ordinary folder is drawn in the
  // default text colour while sub is red.
  EXPECT_FALSE(model.data(a, Qt::ForegroundRole).isValid());

  // A check on the volume item stands for the whole tree.
  ASSERT_TRUE(model.setData(volume, Qt::Checked, Qt::CheckStateRole));
  // The check made on the volume item is read back from the node itself, which shows that the
  // state lives in the tree and not only in the model.
  EXPECT_EQ(t.f->CheckState(), 1);
  EXPECT_EQ(model.data(sub, Qt::CheckStateRole).toInt(), Qt::Checked);
  ASSERT_TRUE(model.setData(sub, Qt::Unchecked, Qt::CheckStateRole));
  // Unchecking sub leaves other checked nodes under a, so a turns partly checked, and the change
  // climbs on to the volume item.
  EXPECT_EQ(model.data(a, Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
  EXPECT_EQ(model.data(volume, Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
}

// Number and size both follow from the loop counter, so each expected cell can be worked out from
// an entry's position, both in directory order and after a sort.
TEST(FileListModelTest, EveryListedChildIsARowWithTheEightColumnsAndSortsKeepTheContract) {
  EnsureApplication();
  FsNode folder;
  folder.name = "big";
  folder.SetNodeType(node_type::kFolder);
  folder.number = 99;
  for (int i = 0; i < 250; ++i) {
    // Entry 5 is the one that must get no row, and entry 7 is the deleted one whose row is checked
    // cell by cell below.
    const uint8_t type = i == 5 ? node_type::kUnknown : (i == 7 ? node_type::kDeletedFile : node_type::kFile);
    Add(folder, "f" + std::to_string(i) + ".txt", type, 1000 + i, i);
  }
  CFileListModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.List(&folder);
  // Two counts differ on purpose: rowCount leaves out the unknown entry, 250 - 1 = 249, while
  // TotalChildren still includes it.
  EXPECT_EQ(model.rowCount(), 249);  // the unread entry gets no row
  EXPECT_EQ(model.TotalChildren(), 250u);
  model.sort(2, Qt::DescendingOrder);
  // Column 2 holds the size, which equals i here, so descending order puts f249.txt with its 249
  // bytes on top.
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("f249.txt"));
  // Column -1 drops the sort and brings back directory order, which the fixed row 6 below relies
  // on.
  model.sort(-1);
  const QModelIndex deleted = model.index(6, 0);  // f7 in directory order: the unread f5 has no row
  // For i = 7 the size is 7 and the number 1000 + 7 = 1007; the last column gives the number of
  // the parent folder, 99. The times were never set and show as the epoch.
  const char* expected[] = {
      "f7.txt", "已删除文件", "7", "1970-01-01 00:00:00", "1970-01-01 00:00:00", "1970-01-01 00:00:00", "1007", "99"};
  for (int c = 0; c < CFileListModel::kColumns; ++c)
    EXPECT_EQ(model.data(deleted.sibling(6, c)).toString(), QString::fromUtf8(expected[c])) << c;
  EXPECT_EQ(model.data(deleted, Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));

  // A checked row: the folder follows.
  ASSERT_TRUE(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
  // One checked child out of 250 makes the folder partly checked, not checked.
  EXPECT_EQ(folder.CheckState(), check_state::kPartlyChecked);
  model.List(nullptr);
  EXPECT_EQ(model.rowCount(), 0);
}

// Builds one plain disk and one LVM group, checks their rows and the group's properties, then
// appends a dynamic-disk group with its member and refills the same model.
TEST(DiskListModelTest, GroupsGoByTheirNamesWithTheirMembersAndPartitionNamesStayUnique) {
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
  // The copy shares p1's mount text, start and length, so the fields set below are the only
  // differences. The pvUuid ties this partition to the group's member pv0.
  PartitionInfo p2 = p1;
  p2.pvUuid = "Ab12Cd-0000-0000-0000-0000-0000-000002";
  p2.name = "sda2";  // the same mount text: listed by its name
  p2.typeByte = 0x0C;
  p2.fsKind = FsKind::kFat32;  // the column shows what recognition found
  p2.fsMarker = "FAT32";
  disk.partitions = {p1, p2};
  disks.Append(disk);
  DiskInfo group;
  // As the metadata makes it: the name in devicePath, the id as written in diskNumber.
  group.devicePath = "vg0";
  // The id carries quotes here, yet the UUID row of the properties is expected without them.
  group.diskNumber = group.groupId = "\"Ab12Cd-0000-0000-0000-0000-0000-000001\"";
  group.kind = disk_kind::kLvmGroup;
  // Each member has its uuid both as a lookup key and as written. Only pv0's uuid belongs to a
  // partition in the list; pv1's belongs to none.
  group.groupMembers = {
      {"pv0", LvmUuidKey("Ab12Cd-0000-0000-0000-0000-0000-000002"), "Ab12Cd-0000-0000-0000-0000-0000-000002", ""},
      {"pv1", LvmUuidKey("Ab12Cd-0000-0000-0000-0000-0000-000003"), "Ab12Cd-0000-0000-0000-0000-0000-000003", ""}};
  group.extentSize = 8192;
  group.sizeBytes = 200ull << 30;
  LvmLogicalVolume lv;
  lv.name = "data";
  lv.sizeSectors = 1000000;
  lv.fsMarker = "SGI XFS";
  lv.segments.push_back({});
  // The volume's start column comes from this extent, counted in units of extentSize sectors.
  lv.segments.back().pvStartExtent = 3;
  group.logicalVolumes = {lv};
  disks.Append(group);

  CDiskListModel model(disks);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(model.rowCount(), 2);
  const QModelIndex d = model.index(0, 0);
  // The disk's name is vendorId, productId and diskNumber run together: ACME, D1 and 0.
  EXPECT_EQ(model.data(d).toString(), QStringLiteral("ACMED10"));
  // Sizes are in units of 1024: 50,000,000 / 1,048,576 is about 47.7.
  EXPECT_EQ(model.data(d.siblingAtColumn(4)).toString(), QStringLiteral("47.7 MB"));
  const QModelIndex first = model.index(0, 0, d), second = model.index(1, 0, d);
  EXPECT_EQ(model.data(first).toString(), QStringLiteral("/mnt/x"));
  EXPECT_EQ(model.data(second).toString(), QStringLiteral("sda2"));
  EXPECT_EQ(model.data(first.siblingAtColumn(2)).toString(), QStringLiteral("SGI XFS"));
  EXPECT_EQ(model.data(second.siblingAtColumn(2)).toString(), QStringLiteral("FAT32"));
  // Sector 2048 × 512 bytes is exactly 1 MB.
  EXPECT_EQ(model.data(first.siblingAtColumn(3)).toString(), QStringLiteral("1.0 MB"));
  EXPECT_EQ(model.data(first.siblingAtColumn(4)).toString(), QStringLiteral("48.5 KB"));
  EXPECT_FALSE(model.data(first, Qt::ForegroundRole).isValid());

  const QModelIndex g = model.index(1, 0);
  EXPECT_EQ(model.data(g).toString(), QStringLiteral("vg0"));  // by its name, not its id
  EXPECT_EQ(model.data(g.siblingAtColumn(2)).toString(), QStringLiteral("LVM"));
  EXPECT_EQ(model.data(g.siblingAtColumn(4)).toString(), QStringLiteral("200.0 GB"));
  EXPECT_EQ(model.data(g, Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
  const QModelIndex v = model.index(0, 0, g);
  EXPECT_EQ(model.data(v).toString(), QStringLiteral("data"));
  EXPECT_EQ(model.data(v.siblingAtColumn(3)).toString(), QStringLiteral("12.0 MB"));  // 3 × 8192 × 512
  EXPECT_EQ(model.data(v, Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));

  // The group's properties: no physical disk, its members with where they lie.
  const std::vector<std::pair<QString, QString>> expected = {
      {"驱动类型", "LVM2 卷组"},
      {"名称", "vg0"},
      {"UUID", "Ab12Cd-0000-0000-0000-0000-0000-000001"},
      {"大小", "200.0 GB (419430400 sec)"},
      {"成员 pv0", ":sda2"},
      {"成员 pv1", "缺失 (Ab12Cd-0000-0000-0000-0000-0000-000003)"},
  };
  // pv0 is found as partition sda2 through its uuid, while pv1 is listed as missing together with
  // its uuid. The sector count is 200 × 2^30 / 512 = 419,430,400.
  EXPECT_EQ(PropertyRows(disks, *model.RowAt(g)), expected);

  // A dynamic-disk group is as large as its member disks.
  DiskInfo ldm;
  // No sizeBytes is set on this group, so the 64.0 MB expected below can only come from the member
  // disk.
  ldm.kind = disk_kind::kLdmGroup;
  ldm.vendorId = "WinDg0";
  ldm.groupId = "g1";
  ldm.groupMembers = {{"Disk1", "m1", "{m1}", ""}};
  disks.Append(ldm);
  DiskInfo member;
  member.devicePath = "/img/dyn1.img";
  member.groupId = "g1";
  member.memberId = "m1";
  member.sizeBytes = 64ull << 20;
  disks.Append(member);
  // The entries appended to disks since the model was built are read in here; the group is then
  // looked up by a fresh index.
  model.Refill();
  const QModelIndex dg = model.index(2, 0);
  EXPECT_EQ(model.data(dg).toString(), QStringLiteral("WinDg0"));
  EXPECT_EQ(model.data(dg.siblingAtColumn(4)).toString(), QStringLiteral("64.0 MB"));
  const auto ldmProps = PropertyRows(disks, *model.RowAt(dg));
  ASSERT_EQ(ldmProps.size(), 4u);
  EXPECT_EQ(ldmProps[0].second, QStringLiteral("动态磁盘组"));
  // The member is matched by groupId g1 and memberId m1, and shown by the devicePath of the disk
  // that carries them.
  EXPECT_EQ(ldmProps[3], std::make_pair(QStringLiteral("成员 Disk1"), QStringLiteral("/img/dyn1.img")));
}

}  // namespace
}  // namespace vellumar::test::app
