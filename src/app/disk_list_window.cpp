/*
 * Shows the disk list as a tree beside a property table, with the disk map above, and turns
 * double-clicks and menu choices into signals for the owner. The tree and the map share one
 * selection model, so a click in either moves the same current row. That change reaches
 * ShowProperties, which fills the table from PropertyRows. After the disk list changes, Refill has
 * to run, because the rows point into the list; DiskRow pointers received through the signals do
 * not outlive it.
 */
#include "app/disk_list_window.h"

#include <QHeaderView>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/texts.h"
#include "app/tree_list_view.h"
#include "core/image_info.h"
#include "core/logical_volume_view.h"
#include "core/text.h"

namespace vellumar::app {
namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

// For example, 2048 sectors of 512 bytes are formatted as the size of 1048576 bytes, followed by
// "(2048 sec)".
QString SizeWithSectors(uint64_t sectors) {
  return Text(SizeText(sectors * SECTOR_SIZE)) + QStringLiteral(" (%1 sec)").arg(sectors);
}

// An image's record: discovery numbers physical disks only.
bool IsImage(const DiskInfo& disk) { return disk.diskNumber.empty(); }

// An image file's format, the other files it reads and what its acquisition stored.
void AddImageRows(const ImageInfo& image, std::vector<std::pair<QString, QString>>& rows) {
  QString format = Text(ImageFormatText(image.format));
  if (!image.variant.empty()) format += QStringLiteral(" (%1)").arg(Text(image.variant));
  rows.emplace_back(T("镜像格式"), format);
  if (!image.files.empty()) {
    QString files;
    for (const std::string& f : image.files) files += Text(f) + QStringLiteral(";");
    // The same list of files plays a different part in each format, so the caption follows the
    // format: segments for EWF, data files for VMDK, and parent images for the rest.
    const char* caption = image.format == ImageFormat::kEwf    ? "分段文件"
                          : image.format == ImageFormat::kVmdk ? "数据文件"
                                                               : "父镜像";
    rows.emplace_back(T(caption), files);
  }
  if (!image.damage.empty()) rows.emplace_back(T("镜像损坏"), Text(image.damage));
  static const std::pair<const char*, const char*> kCaptions[] = {{"md5", "MD5"},
                                                                  {"sha1", "SHA1"},
                                                                  {"caseNumber", "案件编号"},
                                                                  {"evidenceNumber", "证据编号"},
                                                                  {"examiner", "检验人"},
                                                                  {"description", "描述"},
                                                                  {"notes", "备注"},
                                                                  {"acquired", "获取时间"},
                                                                  {"softwareVersion", "获取软件版本"},
                                                                  {"model", "型号"},
                                                                  {"serialNumber", "序列号"}};
  // A known key gets a translated caption. An unknown key keeps the label stored with the value,
  // so it is still shown.
  for (const ImageInfo::Value& v : image.acquisition) {
    QString caption = Text(v.label);
    for (const auto& [key, text] : kCaptions)
      if (v.key == key) caption = T(text);
    rows.emplace_back(caption, Text(v.value));
  }
}

}  // namespace

// The row's disk must be set, as it is dereferenced at once; Refill sets it on volume rows too.
// That is why the volume branches come before the group branch: a logical volume's disk is its
// group, and testing the group first would show the group's properties instead.
std::vector<std::pair<QString, QString>> PropertyRows(const DiskList& disks, const DiskRow& row) {
  std::vector<std::pair<QString, QString>> rows;
  const DiskInfo& disk = *row.disk;
  const bool physical = !IsImage(disk);
  if (row.partition) {
    const PartitionInfo& p = *row.partition;
    rows.emplace_back(T("驱动类型"), physical ? T("卷-硬盘") : T("分区"));
    rows.emplace_back(T("名称"), Text(p.driveLetter.empty() ? p.name : p.driveLetter));
    rows.emplace_back(T("系统对象"), Text(disk.devicePath));
    rows.emplace_back(T("大小"), SizeWithSectors(p.sectorCount));
    if (physical) {
      rows.emplace_back(T("扇区大小"), QStringLiteral("512B"));
      rows.emplace_back(T("起始地址"), SizeWithSectors(p.startSector));
      rows.emplace_back(T("分区大小"), Text(SizeText(p.sectorCount * SECTOR_SIZE)));
    }
  } else if (row.logicalVolume) {
    const LvmLogicalVolume& lv = *row.logicalVolume;
    rows.emplace_back(T("驱动类型"), T("分区"));
    rows.emplace_back(T("名称"), Text(lv.name));
    // Every physical volume holding a segment: its disk's path and its partition's name.
    QString objects;
    // Holds the keys already handled, so a physical volume is named once however many segments lie
    // on it. Segments on A, B and A again list A and B.
    std::vector<std::string> seen;
    for (const LvmSegment& segment : lv.segments) {
      // A segment can name a physical volume itself and further ones in its stripes; both are
      // collected and looked up alike.
      std::vector<std::string> ids{segment.pvId};
      for (const auto& stripe : segment.stripes) ids.push_back(stripe.pvId);
      for (const std::string& pv : ids) {
        // Both sides of the comparisons below go through LvmUuidKey, so ids are compared in one
        // form. An empty key is skipped, as it identifies nothing.
        const std::string id = LvmUuidKey(pv);
        if (id.empty() || std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
        seen.push_back(id);
        // The search does not stop at the first hit: if two listed disks carry the same physical
        // volume, both are named.
        for (const DiskInfo& d : disks) {
          if (d.kind != disk_kind::kDisk) continue;
          // A physical volume on a whole disk has no partition to name.
          if (!d.memberId.empty() && LvmUuidKey(d.memberId) == id) objects += Text(d.devicePath) + QStringLiteral(";");
          for (const PartitionInfo& p : d.partitions) {
            if (!p.pvUuid.empty() && LvmUuidKey(p.pvUuid) == id)
              objects += Text(d.devicePath) + QStringLiteral(":") + Text(p.name) + QStringLiteral(";");
          }
        }
      }
    }
    rows.emplace_back(T("系统对象"), objects);
    rows.emplace_back(T("大小"), SizeWithSectors(lv.sizeSectors));
  } else if (IsGroup(disk)) {
    // A group is no device: its kind, name, size and every member its metadata lists, with
    // where it lies or that it is missing.
    const bool lvm = disk.kind == disk_kind::kLvmGroup;
    rows.emplace_back(T("驱动类型"), lvm ? T("LVM2 卷组") : T("动态磁盘组"));
    rows.emplace_back(T("名称"), DiskRowText(disk));
    // For an LVM2 group the diskNumber field carries the UUID, and double quotes in it are dropped
    // for display.
    if (lvm) rows.emplace_back(QStringLiteral("UUID"), Text(disk.diskNumber).remove(QLatin1Char('"')));
    const uint64_t size = DiskSizeBytes(disks, disk);
    rows.emplace_back(T("大小"), Text(SizeText(size)) + QStringLiteral(" (%1 sec)").arg(size / SECTOR_SIZE));
    // A member whose holder is not in the list still gets a row, with its id text in brackets, so
    // the user can tell which disk to add.
    for (const GroupMember& member : disk.groupMembers) {
      const QString holder = MemberHolderText(disks, disk, member);
      rows.emplace_back(
          T("成员") + QStringLiteral(" ") + Text(member.name),
          holder.isEmpty() ? T("缺失") + QStringLiteral(" (") + Text(member.idText) + QStringLiteral(")") : holder);
    }
  } else {
    rows.emplace_back(T("驱动类型"), physical ? T("物理驱动-硬盘") : T("系统文件"));
    rows.emplace_back(T("名称"), physical ? Text(DiskIdentity(disk)) : Text(disk.devicePath));
    rows.emplace_back(T("系统对象"), Text(disk.devicePath));
    rows.emplace_back(T("大小"),
                      Text(SizeText(disk.sizeBytes)) + QStringLiteral(" (%1 sec)").arg(disk.sizeBytes / SECTOR_SIZE));
    if (physical) {
      rows.emplace_back(T("扇区大小"), QStringLiteral("512B"));
      rows.emplace_back(T("分区大小"), Text(SizeText(disk.sizeBytes)));
    } else if (disk.kind == disk_kind::kDisk) {
      // Group records have been handled above, so what arrives here is an image opened as a disk.
      AddImageRows(disk.image, rows);
    }
  }
  return rows;
}

CDiskListWindow::CDiskListWindow(AppContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  model_ = new CDiskListModel(context_.disks, this);
  tree_ = new CTreeListView(this);
  tree_->setModel(model_);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  const int widths[] = {200, 50, 100, 100, 50};
  for (int c = 0; c < 5; ++c) tree_->setColumnWidth(c, widths[c]);
  properties_ = new QStandardItemModel(0, 2, this);
  properties_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
  propertyView_ = new CTreeListView(this);
  propertyView_->setModel(properties_);
  propertyView_->setRootIsDecorated(false);
  propertyView_->setColumnWidth(0, 200);
  propertyView_->setColumnWidth(1, 200);
  // On a resize: 2/5, 1/10, 1/5, 1/5, 1/10 of the tree; half each of the properties.
  tree_->SetColumnShares({4, 1, 2, 2, 1}, 10);
  propertyView_->SetColumnShares({1, 1}, 2);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(tree_);
  splitter->addWidget(propertyView_);
  splitter->setSizes({500, 400});
  // The selection model is taken after setModel, because setModel gives the view a new one. A map
  // built before that would follow a selection the tree no longer uses.
  map_ = new CDiskMapWidget(context_.disks, model_, tree_->selectionModel(), this);
  auto* mapArea = new QScrollArea(this);
  mapArea->setWidget(map_);
  // The map takes the width of the viewport. Its minimum height is the full height of its bars, so
  // the area scrolls vertically once it is shorter than that.
  mapArea->setWidgetResizable(true);
  mapArea->setFrameShape(QFrame::NoFrame);
  mapArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mapSplitter_ = new QSplitter(Qt::Vertical, this);
  mapSplitter_->addWidget(mapArea);
  mapSplitter_->addWidget(splitter);
  // Extra height goes to the lower part when the window grows, and the map keeps what FitMapHeight
  // gave it.
  mapSplitter_->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(mapSplitter_);
  connect(map_, &CDiskMapWidget::rowDoubleClicked, this, [this](const DiskRow* row) { emit volumeDoubleClicked(row); });

  // Two connections are needed: currentChanged covers the keyboard, Select and clicks on the map,
  // while clicked covers a click on the row that is already current. When both fire, the second
  // call replaces the rows of the first.
  connect(tree_, &QTreeView::clicked, this, &CDiskListWindow::ShowProperties);
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { ShowProperties(current); });
  connect(tree_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    const DiskRow* row = model_->RowAt(index);
    if (row && row->IsVolume()) emit volumeDoubleClicked(row);
  });
  connect(tree_, &QTreeView::customContextMenuRequested, this, &CDiskListWindow::ShowMenu);
  // Comes last because it uses the property model, the tree, the map and the splitter. The model
  // filled itself when it was constructed; this call expands the tree and sizes the map.
  Refill();
}

// The order matters. The model's reset makes the map rebuild its bars, so the height read at the
// end is the new one, and the reset also collapses the tree, so expanding has to follow it. The
// properties are cleared by hand because a selection model emits no currentChanged when its model
// is reset.
void CDiskListWindow::Refill() {
  model_->Refill();
  properties_->removeRows(0, properties_->rowCount());
  tree_->expandAll();
  FitMapHeight();
}

void CDiskListWindow::FitMapHeight() {
  constexpr int kMostHeight = 240;
  const int map = std::min(map_->sizeHint().height(), kMostHeight);
  const QList<int> sizes = mapSplitter_->sizes();
  // The lower part gets at least 200 pixels. Before the first layout the sizes may be 0: a map
  // that wants 400 is cut to 240, the total becomes 440 and the split is 240 and 200. With 150 and
  // 650 it becomes 240 and 560.
  const int total = std::max(sizes.value(0) + sizes.value(1), map + 200);
  mapSplitter_->setSizes({map, total - map});
}

// A record that is not listed leaves the selection as it is. Otherwise the change of current row
// fills the properties and repaints the map.
void CDiskListWindow::Select(const DiskInfo* disk, const PartitionInfo* partition) {
  if (const DiskRow* row = model_->FindRecord(disk, partition)) tree_->setCurrentIndex(model_->IndexOf(row));
}

const DiskRow* CDiskListWindow::Selected() const { return model_->RowAt(tree_->currentIndex()); }

void CDiskListWindow::ShowProperties(const QModelIndex& index) {
  // Cleared before the row is checked, so an invalid index leaves an empty table rather than the
  // properties of the previous row.
  properties_->removeRows(0, properties_->rowCount());
  const DiskRow* row = model_->RowAt(index);
  if (row == nullptr) return;
  for (const auto& [name, value] : PropertyRows(context_.disks, *row)) {
    // The model takes ownership of the new items.
    properties_->appendRow({new QStandardItem(name), new QStandardItem(value)});
  }
}

void CDiskListWindow::ShowMenu(const QPoint& at) {
  const QModelIndex index = tree_->indexAt(at);
  const DiskRow* row = model_->RowAt(index);
  if (row == nullptr) return;
  // The row under the pointer becomes current first, so the properties and the map show the row
  // the menu acts on.
  tree_->setCurrentIndex(index);
  QMenu menu(this);
  if (row->IsVolume()) {
    menu.addAction(T("创建分区镜像文件     Ctrl+Alt+J"), this, [this, row] { emit imageRequested(row); });
    menu.addAction(T("分区扫描"), this, [this, row] { emit partitionScanRequested(row); });
    menu.addAction(T("提取空闲空间"), this, [this, row] { emit freeSpaceRequested(row); });
  } else {
    // An LVM2 group gets no menu. A dynamic-disk group passes this test and gets the disk entries.
    if (row->disk->kind == disk_kind::kLvmGroup) return;
    menu.addAction(T("扫描丢失分区    Ctrl+Alt+P"), this, [this, row] { emit searchRequested(row); });
    menu.addAction(T("创建镜像文件    Ctrl+Alt+J"), this, [this, row] { emit imageRequested(row); });
    menu.addAction(T("创建区域        Ctrl+Alt+C"), this, [this, row] { emit regionRequested(row); });
    menu.addAction(T("分区表操作      Ctrl+Alt+O"), this, [this, row] { emit partitionTableRequested(row); });
    QAction* close = menu.addAction(T("关闭镜像文件"));
    close->setEnabled(IsImage(*row->disk));
    DiskInfo* disk = row->disk;
    connect(close, &QAction::triggered, this, [this, disk] { emit closeImageRequested(disk); });
  }
  // The position is in viewport coordinates, as indexAt expects, so it is mapped from the viewport
  // and not from the tree. The call blocks until the menu closes, which keeps the local menu alive
  // while an action runs.
  menu.exec(tree_->viewport()->mapToGlobal(at));
}

}  // namespace vellumar::app
