#include "app/partition_table_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileDialog>
#include <QWidget>
#include <algorithm>

#include "app/disk_list_model.h"
#include "app/message_box.h"
#include "app/part_table_operator_dialog.h"
#include "app/rebuild_table_dialog.h"
#include "app/selected_disk.h"
#include "app/texts.h"
#include "tools/imaging_target.h"
#include "tools/partition_table_backup.h"
#include "tools/partition_table_rebuild.h"

namespace vellumar::app {
namespace {

const QString kError = QStringLiteral("error");
const QString kSuccess = QStringLiteral("sucess");  // the system's caption as it has it
const QStringList kFilters = {QStringLiteral("Img files(*.img)"), QStringLiteral("All files(*.*)")};

QString Text(const std::string& s) { return QString::fromStdString(s); }

void Fail(QWidget* owner, const QString& text) { ShowMessage(owner, MessageKind::kError, kError, text); }

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

CPartitionTableCommand::CPartitionTableCommand(AppContext& context, QWidget* owner)
    : QObject(owner), context_(context), owner_(owner) {}

bool CPartitionTableCommand::MayRewrite(const DiskInfo& disk) const {
  const bool mounted = std::any_of(disk.partitions.begin(), disk.partitions.end(),
                                   [](const PartitionInfo& p) { return !p.driveLetter.empty(); });
  if (mounted) {
    Fail(owner_, T("不能更改当前系统所在的硬盘分区信息！"));
    return false;
  }
  if (const std::string why = RewriteRefusal(disk.devicePath); !why.empty()) {
    Fail(owner_, T("不能写入磁盘：%1").arg(Text(why)));
    return false;
  }
  return true;
}

void CPartitionTableCommand::Command(const DiskRow* selected) {
  CPartTableOperator chooser(owner_);
  if (chooser.exec() != QDialog::Accepted) return;
  switch (chooser.Chosen()) {
    case CPartTableOperator::kBackup: BackupCommand(selected); break;
    case CPartTableOperator::kRestore: RestoreCommand(selected); break;
    case CPartTableOperator::kRebuild: RebuildCommand(selected); break;
    case CPartTableOperator::kNone: Fail(owner_, T("请选择分区操作类型！")); break;
  }
}

void CPartitionTableCommand::BackupCommand(const DiskRow* selected) {
  if (selected == nullptr) {
    Fail(owner_, T("没有选择磁盘"));
    return;
  }
  QFileDialog save(owner_);
  save.setAcceptMode(QFileDialog::AcceptSave);
  save.setNameFilters(kFilters);
  save.setDefaultSuffix(QStringLiteral("img"));
  if (save.exec() == QDialog::Accepted && !save.selectedFiles().isEmpty())
    Backup(selected, save.selectedFiles().front());
}

bool CPartitionTableCommand::Backup(const DiskRow* selected, const QString& path) {
  DiskInfo* disk = SelectedDisk(owner_, selected, "没有正确选择磁盘");
  if (!disk) return false;
  const BlockDevice* device = context_.pool.Get(disk->devicePath);
  if (!device) return false;  // the disk cannot be read: silently, as the system does
  const BackupFile backup = MakeBackup(*disk, *device);
  if (!backup.error.empty()) {
    Fail(owner_, T("备份失败：%1").arg(Text(backup.error)));
    return false;
  }
  const std::string file = path.toStdString();
  if (SameFile(file, disk->devicePath)) {
    Fail(owner_, T("输出文件不能是要读取的磁盘或镜像文件"));
    return false;
  }
  // The save dialog asked before an existing file was chosen.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  const bool written =
      fd >= 0 && ::write(fd, backup.bytes.data(), backup.bytes.size()) == static_cast<ssize_t>(backup.bytes.size());
  if (fd < 0 || ::close(fd) != 0 || !written) {
    Fail(owner_, QStringLiteral("open file error!"));
    return false;
  }
  ShowMessage(owner_, MessageKind::kInformation, kSuccess, T("备份成功"));
  return true;
}

void CPartitionTableCommand::RestoreCommand(const DiskRow* selected) {
  if (selected == nullptr) {
    Fail(owner_, T("没有选择磁盘"));
    return;
  }
  QFileDialog open(owner_);
  open.setFileMode(QFileDialog::ExistingFile);
  open.setNameFilters(kFilters);
  if (open.exec() == QDialog::Accepted && !open.selectedFiles().isEmpty())
    Restore(selected, open.selectedFiles().front());
}

bool CPartitionTableCommand::Restore(const DiskRow* selected, const QString& path) {
  DiskInfo* disk = SelectedDisk(owner_, selected, "没有正确选择磁盘");
  if (!disk) return false;
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) {
    Fail(owner_, T("打开失败") + QStringLiteral("：") + in.errorString());
    return false;
  }
  const QByteArray content = in.readAll();
  const auto* first = reinterpret_cast<const std::byte*>(content.constData());
  std::string error;
  const auto backup = ParseBackup(std::vector<std::byte>(first, first + content.size()), &error);
  if (!backup) {
    Fail(owner_, T("打开失败") + QStringLiteral("：") + Text(error));
    return false;
  }
  // Only onto the disk of the name it was made from, never to the path the file names.
  if (!MadeFrom(*backup, *disk)) {
    Fail(owner_, T("备份信息与磁盘不对应"));
    return false;
  }
  if (const std::string why = RestoreRefusal(*backup, *disk); !why.empty()) {
    Fail(owner_, Text(why));
    return false;
  }
  QStringList sectors;
  for (const uint64_t offset : backup->offsets) sectors << QString::number(offset / SECTOR_SIZE);
  if (!AskOkCancel(owner_, T("警告"),
                   T("将把备份的 %1 个扇区写回磁盘 %2：扇区 %3")
                       .arg(backup->sectors.size())
                       .arg(Text(disk->devicePath), sectors.join(QStringLiteral(", ")))))
    return false;
  if (!MayRewrite(*disk)) return false;
  OpenWritableResult target = OpenForWriting(disk->devicePath);
  if (!target.device) {
    Fail(owner_, T("不能写入磁盘：%1").arg(Text(target.error)));
    return false;
  }
  const bool restored = WriteBackupSectors(*target.device, *backup, &error);
  emit diskWritten(Text(disk->devicePath));
  if (!restored) {
    Fail(owner_, T("恢复失败：%1").arg(Text(error)));
    return false;
  }
  ShowMessage(owner_, MessageKind::kInformation, kSuccess, T("恢复成功"));
  return true;
}

void CPartitionTableCommand::RebuildCommand(const DiskRow* selected) {
  DiskInfo* disk = SelectedDisk(owner_, selected, "请正确选择磁盘");
  if (!disk || !MayRewrite(*disk)) return;
  CRebuildParTable dialog(owner_, RebuildRows(*disk));
  connect(&dialog, &CRebuildParTable::backupRequested, this, [this, selected] { BackupCommand(selected); });
  connect(&dialog, &CRebuildParTable::saveRequested, this, [this, &dialog, disk] {
    const std::vector<std::size_t> ticked = dialog.Ticked();
    if (ticked.empty()) return;
    if (WriteRebuild(*disk, ticked)) dialog.accept();
  });
  dialog.exec();
}

bool CPartitionTableCommand::WriteRebuild(const DiskInfo& disk, const std::vector<std::size_t>& ticked) {
  if (ticked.size() > kPrimaryEntries) {
    Fail(owner_, T("选择错误，请从新选择"));
    return false;
  }
  const BlockDevice* device = context_.pool.Get(disk.devicePath);
  std::vector<std::byte> sector0(SECTOR_SIZE);
  if (!device || device->ReadAt(0, sector0) != static_cast<int64_t>(SECTOR_SIZE)) {
    Fail(owner_, T("不能写入磁盘：%1").arg(Text(disk.devicePath)));
    return false;
  }
  std::string error;
  const auto table = RebuiltTableSector(ByteView(sector0), disk, ticked, &error);
  if (!table) {
    Fail(owner_, Text(error));
    return false;
  }
  QStringList entries;
  for (const PrimaryEntry& e : PrimaryEntries(ByteView(*table))) {
    entries << T("分区 %1：类型 %2，起始 %3，%4 扇区")
                   .arg(e.slot + 1)
                   .arg(e.typeByte)
                   .arg(e.startSector)
                   .arg(e.sectorCount);
  }
  if (!AskOkCancel(owner_, T("警告"),
                   T("将把新的分区表写入磁盘 %1：\n%2").arg(Text(disk.devicePath), entries.join(QLatin1Char('\n')))))
    return false;
  if (!MayRewrite(disk)) return false;
  OpenWritableResult target = OpenForWriting(disk.devicePath);
  if (!target.device) {
    Fail(owner_, T("不能写入磁盘：%1").arg(Text(target.error)));
    return false;
  }
  const bool ok = target.device->WriteAt(0, *table);
  emit diskWritten(Text(disk.devicePath));
  if (!ok) Fail(owner_, T("不能写入磁盘：%1").arg(Text(disk.devicePath)));
  return ok;
}

}  // namespace vellumar::app
