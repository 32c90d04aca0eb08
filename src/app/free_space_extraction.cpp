/*
 * Copies a volume's free clusters into a file without blocking the window. Command gathers layout
 * and path from two dialogs and passes them to Start, which opens the volume, removes a file that
 * is to be replaced and launches the worker. The worker lists the free clusters, copies them and
 * posts the outcome to Ended, which runs in this object's thread and reports it. running_ is set
 * before the worker starts and cleared only in Ended; the stop flag in the progress block ends a
 * run early.
 */
#include "app/free_space_extraction.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <memory>

#include "app/disk_list_model.h"
#include "app/extract_empty_space_dialog.h"
#include "app/message_box.h"
#include "app/progress_dialog.h"
#include "app/texts.h"
#include "core/volume_opener.h"
#include "recover/room_test.h"
#include "tools/imaging_source.h"

namespace vellumar::app {
namespace {

const QString kError = QStringLiteral("error");
const QString kAppTitle = QString::fromUtf8(kApplicationTitle);

QString Text(const std::string& s) { return QString::fromStdString(s); }

// True when path is one of the files or devices the volume is read from.
bool IsSourceFile(const std::string& path, const std::vector<std::string>& sourceDevices) {
  // Device and inode number together identify a file, so a source is recognised under another path
  // or through a link as well. An output path that cannot be looked up matches nothing.
  struct stat out {};
  if (::stat(path.c_str(), &out) != 0) return false;
  for (const std::string& device : sourceDevices) {
    struct stat in {};
    if (::stat(device.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) return true;
  }
  return false;
}

}  // namespace

CFreeSpaceExtraction::CFreeSpaceExtraction(AppContext& context, QWidget* owner)
    : QObject(owner), context_(context), owner_(owner), progress_(new CProgressDlg(owner)) {}

CFreeSpaceExtraction::~CFreeSpaceExtraction() {
  // The worker uses this object and its progress block, so neither may go before Ended has run.
  progress_->block().SetStop(true);
  StopAndWait();
}

// Shows the reason itself and returns true when no extraction may start. Both Command and Start
// ask: the first to spare the operator useless dialogs, the second because it can be called
// directly and because events were handled while the dialogs were open.
bool CFreeSpaceExtraction::Refused(const DiskRow* selected) const {
  if (selected == nullptr) {
    ShowMessage(owner_, MessageKind::kError, kError, T("请选择分区"));
    return true;
  }
  if (!selected->IsVolume()) {
    ShowMessage(owner_, MessageKind::kError, kError, T("请正确选择分区"));
    return true;
  }
  if (running_) {
    ShowMessage(owner_, MessageKind::kInformation, QStringLiteral("waiting"), T("等待当前提取工作完成!"));
    return true;
  }
  // Only these two file systems have their free clusters listed: as recognised, or as the
  // partition's type says (the boot sector is checked once more when the list is built).
  const FsKind kind = selected->partition ? selected->partition->fsKind : selected->logicalVolume->fsKind;
  // A row without a partition has no type byte. With 0 here, only the recognised file system lets
  // it pass.
  const uint8_t type = selected->partition ? selected->partition->typeByte : 0;
  // (13 is an NTFS id the system has always taken beside 7.)
  if (kind != FsKind::kFat32 && kind != FsKind::kNtfs && type != type_byte::kFat32 && type != type_byte::kFat32Lba &&
      type != type_byte::kNtfs && type != 13) {
    // Reached only when the file system and the type byte both fail. A partition of type 13 whose
    // file system was not recognised still gets past this check.
    ShowMessage(owner_, MessageKind::kError, kError, T("只能提取FAT32或NTFS分区的空闲空间"));
    return true;
  }
  return false;
}

void CFreeSpaceExtraction::Command(const DiskRow* selected) {
  if (Refused(selected)) return;
  CExtractEmptySpaceDlg choice(owner_);
  if (choice.exec() != QDialog::Accepted) return;
  QFileDialog save(owner_);
  save.setAcceptMode(QFileDialog::AcceptSave);
  save.setNameFilters({QStringLiteral("Img files(*.img)"), QStringLiteral("All files(*)")});
  save.setDefaultSuffix(QStringLiteral("img"));
  if (save.exec() != QDialog::Accepted || save.selectedFiles().isEmpty()) return;
  const QString path = save.selectedFiles().front();
  // The save dialog asked before a file was chosen that exists.
  Start(selected, path, choice.Layout(), QFileInfo::exists(path));
}

// True means only that the worker was launched; the outcome comes later through extractionEnded.
bool CFreeSpaceExtraction::Start(const DiskRow* selected, const QString& path, FreeSpaceLayout layout, bool overwrite) {
  if (Refused(selected) || path.isEmpty()) return false;
  const VolumeRef volume{selected->disk, selected->partition, selected->logicalVolume};
  std::string error;
  std::shared_ptr<VolumeView> view = OpenVolume(volume, context_.disks, context_.pool, &error);
  if (!view) {
    ShowMessage(owner_, MessageKind::kError, kError, T("打开失败") + QStringLiteral("：") + Text(error));
    return false;
  }
  const std::string output = path.toStdString();
  if (overwrite && QFileInfo::exists(path)) {
    const ImageSource source = ResolveImageSource(*volume.disk, volume.partition, volume.logicalVolume);
    // This must come before the unlink below, which would otherwise remove the very image the
    // volume is read from.
    if (IsSourceFile(output, ImageSourceDevices(context_.disks, source))) {
      ShowMessage(owner_, MessageKind::kError, kError, T("输出文件不能是要读取的磁盘或镜像文件"));
      return false;
    }
    // The operator chose to replace it; the extraction then creates its file anew.
    if (::unlink(output.c_str()) != 0) {
      ShowMessage(owner_, MessageKind::kError, kError, Text(output + ": " + std::strerror(errno)));
      return false;
    }
  }

  // The flag may still be set from a run that was stopped, and would then stop the new one too.
  progress_->block().SetStop(false);
  progress_->Start(T("提取分区空闲空间"));
  running_ = true;
  if (worker_.joinable()) worker_.join();
  // Start returns while the worker runs, so view, output and layout are captured by value; the
  // shared pointer keeps the volume open until the copy is done.
  worker_ = std::jthread([this, view, output, layout] {
    CProgressBlock& block = progress_->block();
    std::string listError;
    const auto list = BuildFreeSpaceList(*view, &listError);
    FreeSpaceResult result;
    if (list) result = ExtractFreeSpace(*view, *list, output, layout, block);
    block.Flush();
    // An empty fs tells Ended that no list could be built; listError then holds the reason.
    const std::string fs = list ? list->fs : std::string();
    const uint64_t unknown = list ? list->unreadableTableBytes : 0;
    // Queued because Ended shows messages and joins this thread, which the worker cannot do to
    // itself.
    QMetaObject::invokeMethod(
        this, [this, listError, fs, unknown, result] { Ended(listError, fs, unknown, result); }, Qt::QueuedConnection);
  });
  return true;
}

void CFreeSpaceExtraction::Ended(const std::string& listError, const std::string& fs, uint64_t unknownTableBytes,
                                 const FreeSpaceResult& result) {
  // Posting Ended is the worker's last step, so this join is short.
  if (worker_.joinable()) worker_.join();
  progress_->Finish();
  running_ = false;
  const bool listed = !fs.empty();
  if (!listed) {
    ShowMessage(owner_, MessageKind::kError, kError, T("无法提取空闲空间：") + Text(listError));
  } else if (result.failed) {
    ShowMessage(owner_, MessageKind::kError, kError, T("提取失败：") + Text(result.error));
  } else if (!result.stopped) {
    // Whatever could not be read is said; the output holds zeros there.
    QStringList missing;
    if (result.unreadableBytes > 0) missing << T("%1 字节的空闲簇无法读取，输出中以零填充").arg(result.unreadableBytes);
    if (unknownTableBytes > 0)
      missing << T("%1 字节的%2无法读取，其中的簇是否空闲不明，没有提取")
                     .arg(unknownTableBytes)
                     .arg(fs == "NTFS" ? T("簇位图") : T("文件分配表"));
    if (!missing.isEmpty()) ShowMessage(owner_, MessageKind::kWarning, kAppTitle, missing.join(QStringLiteral("\n")));
    if (fs == "NTFS") ShowMessage(owner_, MessageKind::kInformation, kAppTitle, T("提取完成！"));
  }
  // Emitted for every outcome, also after a stopped run, which shows no message of its own.
  emit extractionEnded(listed, result);
}

void CFreeSpaceExtraction::StopAndWait() {
  // running_ is cleared by a queued call, so a plain blocking wait here would never end. The loop
  // has to handle events, in the thread this object lives in.
  if (running_) progress_->block().SetStop(true);
  while (running_) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace vellumar::app
