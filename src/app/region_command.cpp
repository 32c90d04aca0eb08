#include "app/region_command.h"

#include <QDialog>
#include <QWidget>

#include "app/create_region_dialog.h"
#include "app/disk_list_model.h"
#include "app/select_fs_dialog.h"
#include "app/selected_disk.h"
#include "tools/region.h"

namespace vellumar::app {
namespace {

// The region's FS argument for an item of the file-system choice.
std::string RegionFs(const QString& fsName) {
  if (fsName == QStringLiteral("SGI XFS")) return "xfs";
  if (fsName == QStringLiteral("NTFS")) return "ntfs";
  if (fsName == QStringLiteral("FAT32")) return "fat32";
  if (fsName == QStringLiteral("FAT16")) return "fat16";
  return "ext";
}

}  // namespace

CRegionCommand::CRegionCommand(AppContext& context, QWidget* owner)
    : QObject(owner), context_(context), owner_(owner) {}

PartitionInfo* CRegionCommand::Command(const DiskRow* selected) {
  DiskInfo* disk = SelectedDisk(owner_, selected, "请正确选择磁盘");
  if (disk == nullptr) return nullptr;
  const uint64_t sectors = disk->sizeBytes / SECTOR_SIZE;
  CCreateRegion dialog(owner_, QStringLiteral("%1 Sectors").arg(sectors), sectors);
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  return Add(*disk, dialog.startText.toULongLong(), dialog.sizeText.toULongLong());
}

PartitionInfo* CRegionCommand::Add(DiskInfo& disk, uint64_t start, uint64_t end) {
  if (end < start) return nullptr;
  RegionSpec request;
  request.startSector = start;
  request.sectorCount = end - start;
  MessageText error;
  // The dialog checked the range: what fails here is the disk, which the system passes over.
  if (!AddRegion(request, disk, context_.pool, error)) return nullptr;
  return &disk.partitions.back();
}

bool CRegionCommand::ChooseFileSystem(const DiskRow& row, QString* chosen) {
  if (row.partition == nullptr) return false;
  CSELECTFS dialog(owner_, row.partition->startSector, row.partition->sectorCount, row.disk->sizeBytes / SECTOR_SIZE);
  if (dialog.exec() != QDialog::Accepted) return false;
  if (!AssignFileSystem(*row.disk, *row.partition, dialog.fsName, dialog.startSector, dialog.sectorCount))
    return false;
  *chosen = dialog.fsName;
  return true;
}

bool CRegionCommand::AssignFileSystem(DiskInfo& disk, PartitionInfo& partition, const QString& fsName, uint64_t start,
                                      uint64_t count) {
  const BlockDevice* device = context_.pool.Get(disk.devicePath);
  if (device == nullptr) return false;
  partition.startSector = start;
  partition.sectorCount = count;
  partition.claimedSectors = 0;
  AssignRegionFileSystem(partition, RegionFs(fsName), *device);
  return true;
}

}  // namespace vellumar::app
