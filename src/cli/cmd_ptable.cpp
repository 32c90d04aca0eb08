// `ptable backup -o FILE` / `ptable restore FILE --confirm` / `ptable rebuild [--sectors]
// [--use N,N,...] [--confirm]`: the partition-table tools of the first disk. Backup saves the
// table sectors and every partition's first sector into a new file; restore writes such a file
// back onto the disk it was made from; rebuild searches the disk for lost volumes, lists what a
// new primary table may hold, and writes the ticked ones. Nothing is written without
// --confirm, and never to a disk with a mounted file system.
#include <fcntl.h>
#include <fmt/core.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/session.h"
#include "cli/stderr_messages.h"
#include "cli/terminal_progress.h"
#include "tools/imaging_target.h"
#include "tools/partition_search.h"
#include "tools/partition_table_backup.h"
#include "tools/partition_table_rebuild.h"

namespace vellumar::cli {
namespace {

// The three subcommands share one instance, but each registers only the fields it uses, so the
// others keep their defaults. Only restore and rebuild offer confirm.
struct PtableOptions {
  std::string output;            // backup
  std::string file;              // restore
  std::vector<std::size_t> use;  // rebuild: partition indexes
  bool sectors = false;          // rebuild: the sector scan instead of the geometry search
  bool confirm = false;
};

// The first disk of the set; nullptr after the failure line.
const DiskInfo* FirstDisk(const Session& session) {
  // Entries of other kinds in the set are passed over. Callers answer the nullptr with kExitUsage
  // and print nothing more, since the failure line is already out.
  const DiskInfo* disk = session.Disks().Find([](const DiskInfo& d) { return d.kind == disk_kind::kDisk; });
  if (!disk) PrintFailure("ptable needs a disk: give one with -i or --devices");
  return disk;
}

// The disk opened for the write, after the refusals; nullptr after the failure line.
std::unique_ptr<WritableDevice> OpenForRewrite(const DiskInfo& disk) {
  // An empty string means no objection. The check comes before the disk is opened for writing, so
  // a refused disk is never opened that way here.
  if (const std::string why = RewriteRefusal(disk.devicePath); !why.empty()) {
    PrintFailure("nothing written: " + why);
    return nullptr;
  }
  OpenWritableResult opened = OpenForWriting(disk.devicePath);
  if (!opened.device) PrintFailure("nothing written: " + disk.devicePath + ": " + opened.error);
  // The move is needed because a member of a local object is not moved implicitly and a unique_ptr
  // cannot be copied. After a failed open this hands back the null pointer, which callers test.
  return std::move(opened.device);
}

// The disk is only read, so it comes from the session's pool and skips the refusals of
// OpenForRewrite; a disk with mounted volumes can still be backed up.
int RunBackup(const Session& session, DevicePool& pool, const PtableOptions& options) {
  const DiskInfo* disk = FirstDisk(session);
  if (!disk) return kExitUsage;
  const BlockDevice* device = pool.Get(disk->devicePath);
  if (!device) {
    PrintFailure(disk->devicePath + ": cannot be opened (" + pool.LastError() + ")");
    return kExitFailed;
  }
  // The whole backup is built in memory before the output file is created, so a disk that cannot
  // be read leaves no empty file behind.
  const BackupFile backup = MakeBackup(*disk, *device);
  if (!backup.error.empty()) {
    PrintFailure("no backup made: " + backup.error);
    return kExitFailed;
  }
  // A new file only: an existing backup is never overwritten.
  const int fd = ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  // A name that already exists, even as a symbolic link, fails here with EEXIST. The unlink
  // further down is therefore reached only after this run has created the file.
  if (fd < 0) {
    PrintFailure(options.output + ": " + std::strerror(errno));
    return kExitFailed;
  }
  // One call must take the whole buffer. A short count, as on a nearly full file system, is
  // treated like -1 and is not continued.
  const bool written =
      ::write(fd, backup.bytes.data(), backup.bytes.size()) == static_cast<ssize_t>(backup.bytes.size());
  // close comes first in the condition so that the descriptor is released even when the write
  // failed; with the operands swapped, the short circuit would skip it. Its result counts too,
  // because some file systems report a write error only on close.
  if (::close(fd) != 0 || !written) {
    PrintFailure(options.output + ": the backup could not be written whole");
    ::unlink(options.output.c_str());
    return kExitFailed;
  }
  fmt::print("backed up {} sectors of {} into {}\n", backup.bytes.size() / SECTOR_SIZE, DiskIdentity(*disk),
             options.output);
  return kExitOk;
}

// Everything that can refuse the backup runs before the listing, and the disk is opened for
// writing only after --confirm. A run without it therefore shows the same sectors a confirmed run
// would write.
int RunRestore(const Session& session, const PtableOptions& options) {
  const DiskInfo* disk = FirstDisk(session);
  if (!disk) return kExitUsage;
  std::ifstream in(options.file, std::ios::binary);
  if (!in) {
    PrintFailure(options.file + ": cannot be read");
    return kExitFailed;
  }
  // Stream-buffer iterators take the bytes raw, without skipping white space. The braces keep the
  // line from being parsed as a function declaration. An empty file gives an empty string, which
  // is left to ParseBackup to judge.
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto* first = reinterpret_cast<const std::byte*>(content.data());
  std::string error;
  const auto backup = ParseBackup(std::vector<std::byte>(first, first + content.size()), &error);
  if (!backup) {
    PrintFailure(options.file + ": " + error);
    return kExitFailed;
  }
  // The backup is judged against this disk even without --confirm, so a trial run already tells
  // whether the restore would be refused.
  if (const std::string why = RestoreRefusal(*backup, *disk); !why.empty()) {
    PrintFailure("nothing written: " + why);
    return kExitFailed;
  }
  fmt::print("{} sectors of {} (made from {}) go back onto {}:\n", backup->sectors.size(), backup->displayName,
             backup->devicePath, disk->devicePath);
  // Offsets are kept in bytes and shown in sectors: an offset of 63 * SECTOR_SIZE prints as sector
  // 63.
  for (const uint64_t offset : backup->offsets) fmt::print("  sector {}\n", offset / SECTOR_SIZE);
  // The missing flag ends in kExitFailed, not kExitOk, so a script cannot take the listing for a
  // finished restore.
  if (!options.confirm) {
    PrintFailure("nothing written: give --confirm to write these sectors");
    return kExitFailed;
  }
  const auto device = OpenForRewrite(*disk);
  if (!device) return kExitFailed;
  if (!WriteBackupSectors(*device, *backup, &error)) {
    PrintFailure(error);
    return kExitFailed;
  }
  fmt::print("restored\n");
  return kExitOk;
}

// The search always runs, since the indexes in --use refer to its result. The new table is then
// built in memory, shown, and written only after --confirm.
int RunRebuild(const CliContext& context, Session& session, const PtableOptions& options) {
  const DiskInfo* source = FirstDisk(session);
  if (!source) return kExitUsage;
  // The search appends what it finds to a copy of the disk record.
  DiskInfo disk = *source;
  TerminalProgress progress(context.quiet);
  // The sector scan covers the whole disk from sector 0; the division leaves out an incomplete
  // last sector. The geometry search tries cylinder starts, and 0 heads stands for the disk's own
  // number.
  const SearchResult searched = options.sectors
                                    ? ScanSectors(disk, session.Pool(), 0, disk.sizeBytes / SECTOR_SIZE, progress)
                                    : SearchByGeometry(disk, session.Pool(), SearchUnit::kCylinder, 0, progress);
  // Clears the progress display before the list is printed, so the two do not mix on the terminal.
  progress.Clear();
  if (!searched.opened) {
    PrintFailure(disk.devicePath + ": cannot be opened (" + session.Pool().LastError() + ")");
    return kExitFailed;
  }
  fmt::print("{:>5}  {:<6} {:<14} {:>14} {:>10}  {}\n", "index", "system", "label", "start (sec)", "size", "found as");
  // The printed index is the number --use expects, and it belongs to this search. A later run with
  // --use searches again, so a different --sectors choice can give the same index to another
  // volume.
  for (const RebuildRow& row : RebuildRows(disk)) {
    fmt::print("{:>5}  {:<6} {:<14} {:>14} {:>10}  {}\n", row.partition, row.system,
               row.label.empty() ? "-" : row.label, row.startSector, row.size, row.logical ? "logical" : "primary");
  }
  // Without --use the listing is the whole job, and --confirm alone writes nothing.
  if (options.use.empty()) return kExitOk;
  const BlockDevice* device = session.Pool().Get(disk.devicePath);
  std::vector<std::byte> sector0(SECTOR_SIZE);
  // The present sector 0 is the starting point for the new one, so it must be read in full; a
  // short read is refused like an error. The size is cast because ReadAt returns a signed count.
  if (!device || device->ReadAt(0, sector0) != static_cast<int64_t>(SECTOR_SIZE)) {
    PrintFailure("nothing written: sector 0 of " + disk.devicePath + " cannot be read");
    return kExitFailed;
  }
  std::string error;
  // Works from the copy of the disk record, because the chosen indexes may point at volumes the
  // search appended there.
  const auto table = RebuiltTableSector(ByteView(sector0), disk, options.use, &error);
  if (!table) {
    PrintFailure("nothing written: " + error);
    return kExitFailed;
  }
  fmt::print("the new table of {}:\n", disk.devicePath);
  // The entries are decoded from the finished sector, not taken from the options, so the list
  // shows what would really be written.
  for (const PrimaryEntry& e : PrimaryEntries(ByteView(*table)))
    fmt::print("  entry {}: type {:#04x}, start {}, {} sectors\n", e.slot, e.typeByte, e.startSector, e.sectorCount);
  if (!options.confirm) {
    PrintFailure("nothing written: give --confirm to write this table");
    return kExitFailed;
  }
  const auto target = OpenForRewrite(disk);
  if (!target) return kExitFailed;
  // This is the only write of the rebuild: one sector at offset 0. The boot sectors of the volumes
  // themselves are not touched.
  if (!target->WriteAt(0, *table)) {
    PrintFailure(disk.devicePath + ": sector 0 could not be written");
    return kExitFailed;
  }
  fmt::print("written\n");
  return kExitOk;
}

}  // namespace

// The callbacks run after this function has returned, so they share ownership of the options. The
// context is held by reference and must outlive the parsed app and its action.
void AddPtableCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<PtableOptions>();
  CLI::App* ptable = app.add_subcommand("ptable", "Partition-table backup, restore and rebuild of the first disk");
  ptable->require_subcommand(1);
  // Wraps a body in two layers. The outer one runs during parsing and only stores the action; the
  // inner one loads the session and calls the body once context.action is invoked.
  const auto run = [&context, options](auto body) {
    return [&context, options, body] {
      context.action = [&context, options, body] {
        // Declared before the session, which is given a reference to it, so that it is destroyed
        // after the session.
        StderrMessages messages;
        Session session(context, messages);
        // Any status other than zero ends the command here, so the bodies can rely on a loaded
        // session.
        if (const int status = session.Load()) return status;
        return body(session, *options);
      };
    };
  };

  CLI::App* backup = ptable->add_subcommand("backup", "Save the table sectors and every partition's first sector");
  backup->add_option("-o,--output", options->output, "The backup file to create")->required()->type_name("FILE");
  backup->callback(run([](Session& s, const PtableOptions& o) { return RunBackup(s, s.Pool(), o); }));

  CLI::App* restore = ptable->add_subcommand("restore", "Write a backup back onto the disk it was made from");
  restore->add_option("FILE", options->file, "The backup file")->required()->type_name("FILE");
  restore->add_flag("--confirm", options->confirm, "Allow the write");
  restore->callback(run([](Session& s, const PtableOptions& o) { return RunRestore(s, o); }));

  CLI::App* rebuild =
      ptable->add_subcommand("rebuild", "Search for lost volumes, list them, and write a new primary table");
  rebuild->add_flag("--sectors", options->sectors, "Search sector by sector instead of by the geometry");
  // With the comma as delimiter, "--use 3,5" arrives as the two indexes 3 and 5.
  rebuild->add_option("--use", options->use, "The partition indexes (as listed) to enter, at most four")
      ->delimiter(',')
      ->type_name("N,N,...");
  rebuild->add_flag("--confirm", options->confirm, "Allow the write");
  rebuild->callback(run([&context](Session& s, const PtableOptions& o) { return RunRebuild(context, s, o); }));
}

}  // namespace vellumar::cli
