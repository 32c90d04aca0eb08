// SaveNode: files byte-exact from the bytes their engine delivers (holes stay holes, the
// output cut to the file's size), links as links, folders as folders.
#include "recover/save_node.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "browse/node_path.h"
#include "core/safe_name.h"
#include "recover/content_recorder.h"
#include "recover/destination_file.h"
#include "recover/file_workers.h"
#include "recover/fix_file_name.h"
#include "recover/folder_spread.h"
#include "recover/kept_attributes.h"
#include "recover/read_announcer.h"

namespace vellumar {

namespace {

// A batch of files ends at this many files, or at this many folders they go into (each held
// open until its files are written). In disk order each batch is one sweep over the device:
// the fewer the batches, the fewer the sweeps.
constexpr std::size_t kBatchFiles = 65536;
constexpr std::size_t kBatchFolders = 256;
// The files of a batch whose data starts one task looks up.
constexpr std::size_t kLookupSlice = 1024;

// Writes data at position; false with errno set when not all of it could be written.
// written receives the bytes that were.
bool WriteAll(int fd, const std::byte* data, uint64_t length, uint64_t position, uint64_t& written) {
  written = 0;
  while (written < length) {
    const ssize_t n = ::pwrite(fd, data + written, length - written, static_cast<off_t>(position + written));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    written += static_cast<uint64_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const std::byte* data, uint64_t length, uint64_t position) {
  uint64_t written = 0;
  return WriteAll(fd, data, length, position, written);
}

void Fail(std::vector<ItemFailure>* failures, const std::string& path, const std::string& reason) {
  if (failures) failures->push_back({path, reason});
}

void AddTally(SaveTally& into, SaveTally&& from) {
  into.files += from.files;
  into.folders += from.folders;
  into.bytes += from.bytes;
  for (DamagedFile& d : from.damaged) into.damaged.push_back(std::move(d));
  if (from.attributesRefused != 0 && into.attributesRefused == 0) into.attributesReason = from.attributesReason;
  into.attributesRefused += from.attributesRefused;
}

// The node's extended attributes (known, or read now) onto the open item fd; a refusal is
// counted once per item. Returns why some of them could not be read, empty when all were.
std::string KeepAttributes(const FsEngine& engine, const FsNode& node, const std::optional<NodeAttributes>& known,
                           int fd, SaveTally& tally) {
  const NodeAttributes attributes = known ? *known : engine.UserAttributes(node);
  if (attributes.values.empty()) return attributes.unreadable;
  const std::string refused = CopyUserAttributes(fd, attributes.values);
  if (!refused.empty() && tally.attributesRefused++ == 0) tally.attributesReason = refused;
  return attributes.unreadable;
}

// The output of one file: created at the first byte delivered (or at the end of a read that
// delivered none), written at the file's offsets. It remembers where the bytes written end,
// so that a file not written whole is cut there.
class FileSink : public ByteSink {
 public:
  FileSink(std::shared_ptr<DestinationFolder> folder, std::string name, uint16_t permissions, Progress& progress,
           bool singleFile, bool cutOnStop)
      : folder_(std::move(folder)),
        name_(std::move(name)),
        permissions_(permissions),
        progress_(progress),
        singleFile_(singleFile),
        cutOnStop_(cutOnStop) {}

  // A single save stops inside the file; a batch lets the running file finish and stops
  // before the next one, unless it is asked to cut.
  bool StopNow() const { return (singleFile_ || cutOnStop_) && progress_.StopRequested(); }

  bool Write(uint64_t offset, std::span<const std::byte> data) override {
    if (StopNow()) {
      stopped_ = true;
      return false;
    }
    if (!Open()) return false;
    uint64_t written = 0;
    const bool ok = WriteAll(file_.fd(), data.data(), data.size(), offset, written);
    if (written != 0) writtenEnd_ = std::max(writtenEnd_, offset + written);
    if (recorder_) recorder_->Written(offset, data.first(written));
    if (!ok) {
      writeError_ = std::strerror(errno);
      return false;
    }
    if (singleFile_) progress_.SetPosition(offset + data.size());
    return true;
  }
  void Unreadable(uint64_t offset, uint64_t length) override {
    if (recorder_) recorder_->Unreadable(offset, length);
  }
  bool FromVolume(uint64_t offset, uint64_t volumeOffset, uint64_t length) override {
    if (recorder_) recorder_->FromVolume(offset, volumeOffset, length);
    return false;
  }
  // The report's account of this file, kept from now on.
  void Record(ContentRecorder* recorder) { recorder_ = recorder; }

  // Creates the file when nothing was delivered; false (with openError set) when it cannot be.
  bool Open() {
    if (file_.IsOpen() || openFailed_) return file_.IsOpen();
    if (!OpenDestinationFile(file_, folder_, name_, permissions_)) {
      openFailed_ = true;
      openError_ = std::strerror(errno);
      return false;
    }
    return true;
  }
  // The length set where the bytes written do not end at the size (a hole at the end);
  // then keep runs on the descriptor and the file is closed. False with writeError set when
  // the cut or the close failed.
  bool Finish(uint64_t size, const std::function<void(int fd)>& keep) {
    if (writtenEnd_ != size && ::ftruncate(file_.fd(), static_cast<off_t>(size)) != 0) {
      writeError_ = std::strerror(errno);
      return false;
    }
    keep(file_.fd());
    if (!file_.Close()) {
      writeError_ = std::string("close: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  // A file not written whole: cut where the bytes written end, or removed when none were or
  // the cut failed. Returns what became of it, for the failure's reason.
  std::string CutOff(uint64_t size) {
    const bool cut = writtenEnd_ != 0 && file_.IsOpen() &&
                     ::ftruncate(file_.fd(), static_cast<off_t>(writtenEnd_)) == 0 && file_.Close();
    if (cut) return "cut to " + std::to_string(writtenEnd_) + " of " + std::to_string(size) + " bytes";
    file_.Remove();
    return "removed";
  }

  bool opened() const { return file_.IsOpen(); }
  bool openFailed() const { return openFailed_; }
  const std::string& openError() const { return openError_; }
  bool stopped() const { return stopped_; }
  const std::string& writeError() const { return writeError_; }
  // The name created, or the one meant while none is.
  std::string path() const { return file_.path().empty() ? folder_->PathOf(name_) : file_.path(); }
  // The name created in the folder (after the naming sequence).
  std::string madeName() const { return path().substr(folder_->path().size() + 1); }

 private:
  std::shared_ptr<DestinationFolder> folder_;
  std::string name_;
  uint16_t permissions_;  // the file is created with
  Progress& progress_;
  bool singleFile_;
  bool cutOnStop_;
  DestinationFile file_;
  ContentRecorder* recorder_ = nullptr;
  bool openFailed_ = false;
  bool stopped_ = false;
  uint64_t writtenEnd_ = 0;
  std::string writeError_;
  std::string openError_;
};

// The report's record of a node, before its output is made.
WrittenRecord RecordOf(const FsNode& node) {
  WrittenRecord r;
  r.volumePath = NodePathOf(node);
  r.number = node.number;
  r.size = node.size;
  r.mode = node.mode;
  r.deleted = node.IsDeleted();
  r.symlink = node.IsSymlink();
  r.accessTime = node.accessTime;
  r.modifyTime = node.modifyTime;
  r.changeTime = node.changeTime;
  return r;
}

void AddRecord(WrittenRecords* records, const FsNode& node, const std::string& writtenPath, bool hardLink) {
  if (!records) return;
  WrittenRecord r = RecordOf(node);
  r.writtenPath = writtenPath;
  r.hardLink = hardLink;
  records->Add(std::move(r));
}

bool SaveLink(const FsEngine& engine, const FsNode& node, const std::shared_ptr<DestinationFolder>& folder,
              const std::string& name, std::vector<ItemFailure>* failures, SaveTally& tally, WrittenRecords* records,
              bool keepTimes) {
  const std::string path = folder->PathOf(name);
  std::string reason;
  const auto target = engine.ReadLinkTarget(node, &reason);
  if (!target) {
    Fail(failures, path, reason.empty() ? "unreadable link target" : reason);
    return false;
  }
  std::string made;
  if (target->find('\0') == std::string::npos && CreateDestinationLink(*folder, name, *target, &made)) {
    if (keepTimes) KeepLinkTimes(folder->fd(), made, node);
    ++tally.files;
    tally.bytes += target->size();
    AddRecord(records, node, folder->PathOf(made), false);
    return true;
  }
  // The destination refuses links: a small file holds the target.
  DestinationFile file;
  if (!OpenDestinationFile(file, folder, name)) {
    Fail(failures, path, std::strerror(errno));
    return false;
  }
  const bool ok = WriteAll(file.fd(), reinterpret_cast<const std::byte*>(target->data()), target->size(), 0);
  if (!file.Close() || !ok) {
    Fail(failures, file.path(), "write error");
    return false;
  }
  ++tally.files;
  tally.bytes += target->size();
  AddRecord(records, node, file.path(), false);
  return true;
}

bool SaveFile(const FsEngine& engine, const FsNode& node, const std::shared_ptr<DestinationFolder>& folder,
              const std::string& name, Progress& progress, int32_t batchStep, BatchByteCounter* counter,
              std::vector<ItemFailure>* failures, SaveTally& tally, HardLinks* links, WrittenRecords* records,
              const SaveRules& rules) {
  const bool singleFile = batchStep == 0;
  if (node.IsSymlink()) {
    if (!SaveLink(engine, node, folder, name, failures, tally, records, rules.keepModeAndTimes)) return false;
    if (!singleFile && counter) counter->Add(node.size, batchStep, progress);
    return true;
  }
  const std::string path = folder->PathOf(name);
  std::string linkName;
  if (links && links->LinkToFirstCopy(node, *folder, name, &linkName)) {
    if (!singleFile && counter) counter->Add(node.size, batchStep, progress);
    ++tally.files;
    tally.bytes += node.size;
    AddRecord(records, node, folder->PathOf(linkName), true);
    return true;
  }
  if (singleFile) {
    progress.BeginRange(node.size, 0);
    progress.SetPosition(0);
  }
  // Created with its node's permission bits where it keeps them, which then need no setting;
  // but writable by its owner, whatever the destination (some check each write).
  const bool givenAtCreation =
      rules.keepModeAndTimes && (node.mode & node_mode::kTypeMask) != 0 && (KeptPermissions(node) & S_IWUSR) != 0;
  const uint16_t permissions = givenAtCreation ? KeptPermissions(node) : 0644;
  FileSink sink(folder, name, permissions, progress, singleFile, rules.cutOnStop);
  std::optional<WrittenRecord> record;
  std::optional<ContentRecorder> recorder;
  if (records) {
    record.emplace(RecordOf(node));
    sink.Record(&recorder.emplace(*record));
  }
  const NodeReadResult read = engine.ReadFile(node, sink);
  if (!sink.opened() && !sink.openFailed() && !read.ok) {
    // Nothing delivered and the file refused: no output is made.
    Fail(failures, path, read.reason);
    return false;
  }
  if (!sink.Open()) {
    Fail(failures, path, sink.openError());
    return false;
  }
  // Only a file delivered whole is made as long as the file; any other never looks whole.
  const bool delivered = read.ok && !read.stopped && !sink.stopped() && sink.writeError().empty();
  std::string attributesUnread;
  const auto keep = [&](int fd) {
    attributesUnread = KeepAttributes(engine, node, read.attributes, fd, tally);
    // Last: the writes above change the times.
    if (rules.keepModeAndTimes) KeepModeAndTimes(fd, node, givenAtCreation && folder->GivesPermissions(permissions));
  };
  if (!delivered || !sink.Finish(node.size, keep)) {
    const std::string why = sink.stopped()               ? std::string("stopped")
                            : !sink.writeError().empty() ? sink.writeError()
                            : !read.reason.empty()       ? read.reason
                                                         : std::string("not delivered whole");
    const std::string name = sink.path();
    Fail(failures, name, why + ": " + sink.CutOff(node.size));
    return false;
  }
  if (!singleFile && counter) counter->Add(node.size, batchStep, progress);
  ++tally.files;
  tally.bytes += node.size;
  if (records) {
    recorder->Finish(node.size);
    record->writtenPath = sink.path();
    record->damage = read.damage;
    records->Add(std::move(*record));
  }
  if (read.unreadableBytes != 0 || !attributesUnread.empty() || !read.damage.empty()) {
    tally.damaged.push_back({sink.path(), read.unreadableBytes, attributesUnread, read.damage});
    return false;
  }
  if (links) links->Remember(node, folder, sink.madeName());
  return true;
}

// Why a node that is neither a file nor a folder is not copied.
std::string NotCopiedReason(const FsNode& node) {
  switch (node.mode & node_mode::kTypeMask) {
    case 0x1000: return "a named pipe: not copied";
    case 0x2000: return "a character device: not copied";
    case 0x6000: return "a block device: not copied";
    case 0xC000: return "a socket: not copied";
    default: return "type unknown (a freed inode or unread entry): nothing to copy";
  }
}

}  // namespace

bool SaveNode(const FsEngine& engine, const FsNode& node, const std::string& destinationFolder, Progress& progress,
              int32_t batchStep, BatchByteCounter* counter, std::vector<ItemFailure>* failures, SaveTally* tally,
              FileWorkers* workers, HardLinks* links, WrittenRecords* records, const SaveRules& rules) {
  struct Pending {
    const FsNode* node;
    std::shared_ptr<DestinationFolder> folder;  // the open folder it goes into
  };
  struct OperationEnd {
    const FsEngine& engine;
    ~OperationEnd() { engine.EndOperation(); }
  } operationEnd{engine};
  auto top = DestinationFolder::OpenRoot(destinationFolder);
  if (!top) {
    Fail(failures, destinationFolder, std::string("cannot create the destination folder: ") + std::strerror(errno));
    return false;
  }
  SaveTally ignored;
  SaveTally& written = tally ? *tally : ignored;
  // The walk and the file tasks account under one lock.
  std::mutex account;
  std::atomic<bool> ok{true};
  const auto fail = [&](const std::string& path, const std::string& reason) {
    const std::lock_guard lock(account);
    Fail(failures, path, reason);
    ok = false;
  };
  const auto saveFile = [&](const FsNode& n, const std::shared_ptr<DestinationFolder>& folder,
                            const std::string& name) {
    std::vector<ItemFailure> fileFailures;
    SaveTally fileTally;
    // A file still waiting when the stop came is not begun.
    const bool saved =
        !progress.StopRequested() &&
        SaveFile(engine, n, folder, name, progress, batchStep, counter, &fileFailures, fileTally, links, records, rules);
    if (!saved && fileFailures.empty() && fileTally.damaged.empty()) {
      fileFailures.push_back({folder->PathOf(name), "stopped before it was written"});
    }
    const std::lock_guard lock(account);
    if (!saved) ok = false;
    if (failures) failures->insert(failures->end(), fileFailures.begin(), fileFailures.end());
    AddTally(written, std::move(fileTally));
  };
  struct FileItem {
    const FsNode* node;
    std::shared_ptr<DestinationFolder> folder;
    std::string name;
    uint64_t mark = 0;  // told to the read-ahead as the copy begins
  };
  std::vector<FileItem> furtherNames;  // saved after the first copies
  // The read-ahead of the sorted batches, made with the first of them.
  std::optional<ReadAnnouncer> announcer;
  // Declared last: waits for the file tasks before the walk's state goes.
  TaskGroup files(workers);
  // Files met by the walk, handed on in batches: in disk order, each batch sorted by where
  // its files' bytes begin on the volume (files without stored runs first).
  std::vector<FileItem> batch;
  std::size_t batchFolders = 0;  // folders the batch holds open
  const auto flush = [&] {
    if (rules.order == ReadOrder::kDisk && batch.size() > 1 && !progress.StopRequested()) {
      // The look-ups run on the workers, a slice each. A look-up may read the volume (a file
      // record): a stop ends them, and the batch, whose files are then not begun, stays as it is.
      std::vector<std::pair<uint64_t, std::size_t>> keys(batch.size());
      std::atomic<bool> stopped{false};
      {
        TaskGroup lookups(workers);
        for (std::size_t from = 0; from < batch.size(); from += kLookupSlice) {
          lookups.Run([&, from] {
            for (std::size_t i = from; i < std::min(batch.size(), from + kLookupSlice); ++i) {
              if (stopped || progress.StopRequested()) {
                stopped = true;
                return;
              }
              keys[i] = {engine.DataStart(*batch[i].node).value_or(0), i};
            }
          });
        }
      }
      if (!stopped) {
        std::sort(keys.begin(), keys.end());
        std::vector<FileItem> sorted;
        std::vector<std::pair<uint64_t, uint64_t>> located;
        sorted.reserve(batch.size());
        located.reserve(batch.size());
        for (const auto& [start, i] : keys) {
          located.emplace_back(start, batch[i].node->size);
          sorted.push_back(std::move(batch[i]));
        }
        batch = std::move(sorted);
        if (!announcer) announcer.emplace(engine, progress);
        const std::vector<uint64_t> marks = announcer->Add(located);
        for (std::size_t k = 0; k < batch.size(); ++k) batch[k].mark = marks[k];
      }
    }
    ReadAnnouncer* const ahead = announcer ? &*announcer : nullptr;
    std::vector<const void*> folders;
    folders.reserve(batch.size());
    for (const FileItem& f : batch) folders.push_back(f.folder.get());
    for (const std::size_t k : SpreadOverFolders(folders, workers ? static_cast<std::size_t>(workers->threads()) : 1)) {
      FileItem& f = batch[k];
      files.Run([&, ahead, &n = *f.node, folder = std::move(f.folder), name = std::move(f.name), mark = f.mark] {
        if (ahead) ahead->Begun(mark);
        saveFile(n, folder, name);
      });
    }
    batch.clear();
    batchFolders = 0;
  };
  std::vector<Pending> pending{{&node, std::move(top)}};
  while (!pending.empty()) {
    if (progress.StopRequested()) {
      flush();  // its files are reported as not begun
      // What the stop left: each pending item once (a folder stands for everything below it).
      for (const Pending& left : pending) {
        fail(left.node->parent ? left.folder->PathOf(SafeComponent(left.node->name)) : left.folder->path(),
             "stopped before it was written");
      }
      break;
    }
    Pending item = std::move(pending.back());
    pending.pop_back();
    const FsNode& n = *item.node;
    const bool isRoot = n.parent == nullptr;
    std::string name = n.name.str();
    if (engine.NamesNeedFixing()) FixFileName(name, DamagedNameState{});
    name = SafeComponent(name);
    if (n.IsFolder()) {
      std::shared_ptr<DestinationFolder> folder = isRoot ? item.folder : item.folder->MakeChild(name);
      if (!folder) {
        fail(item.folder->PathOf(name), std::string("cannot create the folder: ") + std::strerror(errno));
        continue;
      }
      if (!isRoot) {
        const std::lock_guard lock(account);
        ++written.folders;
        std::string unread = KeepAttributes(engine, n, std::nullopt, folder->fd(), written);
        if (!unread.empty()) {
          written.damaged.push_back({folder->path(), 0, std::move(unread), {}});
          ok = false;
        }
        if (rules.keepModeAndTimes) folder->OnClose([&n](int fd) { KeepModeAndTimes(fd, n); });
      }
      for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) pending.push_back({&*it, folder});
    } else if (n.IsFile() && !isRoot) {
      if (links && !links->Claim(n)) {
        furtherNames.push_back({&n, std::move(item.folder), std::move(name)});
      } else {
        if (batch.empty() || batch.back().folder != item.folder) ++batchFolders;
        batch.push_back({&n, std::move(item.folder), std::move(name)});
        if (batch.size() >= kBatchFiles || batchFolders >= kBatchFolders) flush();
      }
    } else {
      fail(isRoot ? item.folder->path() : item.folder->PathOf(name), NotCopiedReason(n));
    }
  }
  flush();
  files.Wait();
  // Once every first copy is written: the further names of hard-linked files link to them.
  for (const FileItem& further : furtherNames) {
    if (progress.StopRequested()) {
      fail(further.folder->PathOf(further.name), "stopped before it was written");
      continue;
    }
    saveFile(*further.node, further.folder, further.name);
  }
  return ok;
}

}  // namespace vellumar
