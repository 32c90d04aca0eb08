/*
 * Runs one partition search at a time on a worker thread and merges its finds into the disk's
 * record. The command methods check the selected row and hand parameters or a sector range to
 * StartGeometry or StartScan, which prepare their window and call Run. Run lets the worker search
 * a copy of the disk; Ended, queued back to this object's thread, merges the copy, clears running_
 * and emits searchEnded. running_ is what refuses a second search and what StopAndWait waits for.
 */
#include "app/partition_search_command.h"

#include <QCoreApplication>
#include <QWidget>

#include "app/disk_list_model.h"
#include "app/message_box.h"
#include "app/partition_search_info_dialog.h"
#include "app/progress_dialog.h"
#include "app/search_disk_part_dialog.h"
#include "app/selected_disk.h"
#include "app/texts.h"

namespace vellumar::app {

CPartitionSearchCommand::CPartitionSearchCommand(AppContext& context, QWidget* owner)
    : QObject(owner),
      context_(context),
      owner_(owner),
      results_(new CPartiTionSearchInfo(owner)),
      progress_(new CProgressDlg(owner)) {}

// The worker uses this object and its context, so the search has to end before the members are
// destroyed.
CPartitionSearchCommand::~CPartitionSearchCommand() { StopAndWait(); }

bool CPartitionSearchCommand::Refused() const {
  if (!running_) return false;
  ShowMessage(owner_, MessageKind::kInformation, QStringLiteral("waiting"), T("等待当前操作完成！"));
  return true;
}

void CPartitionSearchCommand::GeometryCommand(const DiskRow* selected) {
  DiskInfo* disk = SelectedDisk(owner_, selected, "请正确选择磁盘");
  // StartGeometry asks Refused again, because events are still handled while the parameter dialog
  // is open.
  if (disk == nullptr || Refused()) return;
  CSearchDiskPart parameters(owner_, disk->tracksPerCylinder);
  if (parameters.exec() != QDialog::Accepted) return;
  StartGeometry(*disk, parameters.Unit(), parameters.Heads());
}

void CPartitionSearchCommand::DiskScanCommand(const DiskRow* selected) {
  DiskInfo* disk = SelectedDisk(owner_, selected, "请正确选择磁盘");
  if (disk == nullptr) return;
  // The range is counted in whole sectors; a partial one at the end is dropped by the division.
  StartScan(*disk, 0, disk->sizeBytes / SECTOR_SIZE, T("全盘扫描"));
}

void CPartitionSearchCommand::PartitionScanCommand(const DiskRow* selected) {
  // A partition of a disk: a logical volume has no range of its own on one disk.
  if (selected == nullptr || selected->partition == nullptr || selected->disk->kind != disk_kind::kDisk) {
    ShowMessage(owner_, MessageKind::kError, QStringLiteral("error"), T("请正确选择分区"));
    return;
  }
  StartScan(*selected->disk, selected->partition->startSector, selected->partition->sectorCount, T("分区扫描"));
}

bool CPartitionSearchCommand::StartGeometry(DiskInfo& disk, SearchUnit unit, uint32_t heads) {
  if (Refused()) return false;
  results_->Start();
  CSearchResultBlock& block = results_->block();
  Run(disk, [unit, heads, &block](DiskInfo& copy, DevicePool& pool) {
    const FoundObserver onFound = [&block](const FoundVolume& found, const PartitionInfo&) {
      block.AddLine(found.resultLine);
    };
    SearchResult result = SearchByGeometry(copy, pool, unit, heads, block, onFound);
    block.Flush();
    return result;
  });
  return true;
}

bool CPartitionSearchCommand::StartScan(DiskInfo& disk, uint64_t first, uint64_t count, const QString& caption) {
  if (Refused()) return false;
  // StopAndWait sets the stop on this block even when the other search was running, so it is
  // cleared before each scan.
  progress_->block().SetStop(false);
  progress_->Start(caption);
  CProgressBlock& block = progress_->block();
  Run(disk, [first, count, &block](DiskInfo& copy, DevicePool& pool) {
    SearchResult result = ScanSectors(copy, pool, first, count, block);
    block.Flush();
    return result;
  });
  return true;
}

void CPartitionSearchCommand::Run(DiskInfo& disk, SearchCall search) {
  // The worker reads and extends a copy: the windows go on reading the disk's own record.
  auto searched = std::make_shared<DiskInfo>(disk);
  // Set before the thread starts, so that a further command is refused until Ended has run.
  running_ = true;
  if (worker_.joinable()) worker_.join();
  // The worker only passes this pointer on to Ended, which writes through it: the disk record must
  // stay at its address until then.
  DiskInfo* target = &disk;
  worker_ = std::jthread([this, target, searched, search = std::move(search)] {
    const SearchResult result = search(*searched, context_.pool);
    // Queued, so the merge runs on this object's thread; the captured shared pointer keeps the
    // copy alive until then.
    QMetaObject::invokeMethod(
        this, [this, target, searched, result] { Ended(target, searched, result); }, Qt::QueuedConnection);
  });
}

// Merges by position: with 3 partitions on the disk and 5 in the copy, those at index 3 and 4 are
// appended.
void CPartitionSearchCommand::Ended(DiskInfo* disk, const std::shared_ptr<DiskInfo>& searched,
                                    const SearchResult& result) {
  if (worker_.joinable()) worker_.join();
  // No command changes the disk's partitions while a search runs: what the copy holds beyond
  // them is what the search appended.
  for (std::size_t i = disk->partitions.size(); i < searched->partitions.size(); ++i)
    disk->partitions.push_back(searched->partitions[i]);
  disk->cylinders = searched->cylinders;
  disk->dirSectorCandidates = searched->dirSectorCandidates;
  results_->Finish();
  progress_->Finish();
  // Cleared after the merge and before the signal, so a directly connected slot finds the record
  // complete and can start another search.
  running_ = false;
  emit searchEnded(disk, static_cast<int>(result.found.size()));
}

// Returns only after Ended has run. Ended arrives as a queued event, so the wait must process
// events; merely joining the worker would leave running_ set. Both blocks are told to stop because
// running_ does not say which search is active.
void CPartitionSearchCommand::StopAndWait() {
  if (!running_) return;
  results_->block().SetStop(true);
  progress_->block().SetStop(true);
  while (running_) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace vellumar::app
