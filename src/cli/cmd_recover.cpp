// `recover PATH... -o DIR [--scan KIND] [--no-fat] [--no-attributes] [--jobs N] [--report FILE]`:
// copies the named files and folders of a volume into DIR through the save engine. One named
// item is a single save; several are a batch of one job each; the files below them are copied
// by up to N workers. The room test comes before anything is written. With --report, every
// item written is listed in a DFXML file with its source and its SHA-256.
#include <fmt/core.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/stop_signal.h"
#include "cli/volume_command.h"
#include "recover/dfxml_report.h"
#include "recover/node_writer.h"
#include "recover/save_operations.h"

namespace vellumar::cli {
namespace {

// An empty report means none is wanted: no records are then collected and no report file is
// written.
struct RecoverOptions {
  std::vector<std::string> paths;
  std::string destination;
  std::string scan;
  bool noFat = false;
  bool noAttributes = false;
  int jobs = SaveScheduler::FileThreads();
  std::string report;
};

// DIR without trailing "/" (the file-system root stays "/").
std::string DestinationFolder(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // "/mnt/out//" becomes "/mnt/out"; an empty string comes back unchanged.
  return dir;
}

// Gives the same result in one of two forms: a single JSON object, or a line of totals followed by
// failure lines. The exit status is decided by the caller.
void PrintTotals(const CliContext& context, const SaveTotals& totals, const std::string& destination) {
  // Items skipped and items that failed are reported as one list, the skipped ones first; readers
  // of the output see no difference between them.
  std::vector<ItemFailure> notWritten = totals.skipped;
  notWritten.insert(notWritten.end(), totals.failures.begin(), totals.failures.end());
  if (context.json) {
    Json failed = Json::array();
    for (const ItemFailure& f : notWritten) failed.push_back({{"path", f.path}, {"reason", f.reason}});
    Json damaged = Json::array();
    for (const DamagedFile& d : totals.damaged) {
      Json entry{{"path", d.path}, {"unreadableBytes", d.unreadableBytes}};
      // The two optional keys are present only when there is something to say, so a reader of the
      // JSON must expect them to be missing.
      if (!d.unreadableAttributes.empty()) entry["unreadableAttributes"] = d.unreadableAttributes;
      if (!d.damage.empty()) entry["damage"] = d.damage;
      damaged.push_back(std::move(entry));
    }
    // attributesNotKept is null when nothing was refused, and otherwise an object with the number
    // of items and one reason for them all.
    PrintJson(Json{{"files", totals.saved.files},
                   {"folders", totals.saved.folders},
                   {"bytes", totals.saved.bytes},
                   {"destination", destination},
                   {"stopped", totals.stopped},
                   {"failed", std::move(failed)},
                   {"damaged", std::move(damaged)},
                   {"attributesNotKept", totals.attributesRefused == 0 ? Json(nullptr)
                                                                       : Json{{"items", totals.attributesRefused},
                                                                              {"reason", totals.attributesReason}}}});
    return;
  }
  // The totals, then every item not written and every file written with unreadable bytes.
  fmt::print("recovered {} files, {} folders, {} bytes into {}\n", totals.saved.files, totals.saved.folders,
             totals.saved.bytes, destination);
  // stdout may be buffered. Flushing it here keeps the totals ahead of the failure lines when
  // those leave by another stream.
  std::fflush(stdout);
  for (const ItemFailure& f : notWritten) PrintFailure(MessageText::Format("not written: %1: %2", f.path, MessageText(f.reason)));
  for (const DamagedFile& d : totals.damaged) {
    // Gives every damaged file at least one line. With 0 unreadable bytes and a damage text, only
    // the text is printed; with 0 bytes and neither text set, this line still appears, reading "0
    // bytes unreadable".
    if (d.unreadableBytes != 0 || (d.unreadableAttributes.empty() && d.damage.empty())) {
      PrintFailure("damaged: " + d.path + ": " + std::to_string(d.unreadableBytes) + " bytes unreadable");
    }
    if (!d.damage.empty()) PrintFailure("damaged: " + d.path + ": " + d.damage);
    if (!d.unreadableAttributes.empty()) {
      PrintFailure("damaged: " + d.path + ": extended attributes not all read: " + d.unreadableAttributes);
    }
  }
  if (totals.attributesRefused != 0) {
    PrintFailure("extended attributes not kept on " + std::to_string(totals.attributesRefused) +
                 " items: " + totals.attributesReason);
  }
}

// The tree is loaded and the FAT choice made before any path is looked up. Saving then runs in the
// scheduler, and the totals and records are read only after the wait.
int RunRecover(const CliContext& context, const RecoverOptions& options) {
  VolumeCommand command(context);
  if (const int status = command.Load(options.scan)) return status;
  // The engine is asked only when --no-fat was given. A false result means the file system has no
  // such table, which counts as a usage error.
  if (options.noFat && !command.tree.engine->SetUseAllocationTable(false)) {
    PrintFailure("--no-fat: the file system of " + command.ref->Name() + " has no FAT");
    return kExitUsage;
  }

  const std::string destination = DestinationFolder(options.destination);
  ReportSource reportSource = ReportSourceOf(*command.ref, command.tree.engine->Kind(), destination);
  reportSource.commandLine = context.commandLine;
  // The writer keeps a pointer to these records while the workers run, so they are declared before
  // it and must live until the wait below is over.
  WrittenRecords records;
  // The files below every named item go to the --jobs workers, a whole volume's too.
  auto writer = std::make_shared<FsNodeWriter>(*command.tree.engine, options.jobs,
                                               options.report.empty() ? nullptr : &records, !options.noAttributes);
  std::vector<SaveJob> jobs;
  for (const std::string& path : options.paths) {
    // Resolves the path to a node of the loaded tree. A found item is then reported under the
    // node's own path, a missing one under the path as typed.
    const FsNode* node = FindNodePath(command.tree.engine->Root(), path);
    if (node) {
      jobs.push_back(MakeSaveJob(node, writer, destination, NodePathOf(*node)));
    } else {
      // A path that is not found becomes a job without node or writer that carries its reason. It
      // can then be reported with the other results instead of ending the whole command.
      jobs.push_back(MakeSaveJob(nullptr, nullptr, destination, path, "no such path on the volume"));
    }
  }

  SaveScheduler scheduler;
  // Taken before the jobs are moved into the scheduler, because the vector's size can no longer be
  // relied on afterwards. The start, the wait and the totals must all follow the same choice.
  const bool single = jobs.size() == 1;
  TerminalProgress& progress = command.progress;
  const SaveStart start = single ? SaveSelected(scheduler, std::move(jobs.front()), progress, command.messages)
                                 : SaveChecked(scheduler, std::move(jobs), options.jobs, progress, command.messages);
  // If the save did not start there is nothing to wait for, so neither totals nor a report follow.
  if (start != SaveStart::kStarted) return kExitFailed;
  // The totals and the records are complete only once this wait returns; reading them earlier
  // would race with the workers.
  if (single) {
    scheduler.WaitSingle();
  } else {
    scheduler.WaitBatch();
  }
  progress.Clear();
  const SaveTotals totals = single ? scheduler.SingleTotals() : scheduler.BatchTotals();
  PrintTotals(context, totals, destination);
  std::string reportError;
  // The report is written after a stopped or partly failed save as well, and lists what was
  // recorded until then. Without --report the first operand is true and the writer is not called.
  const bool reported =
      options.report.empty() || WriteDfxmlReport(options.report, reportSource, records.Take(), &reportError);
  if (!reported) PrintFailure("the report " + options.report + " could not be written: " + reportError);
  // A stop outranks every other outcome, even when all items copied so far are whole.
  if (totals.stopped || StopSignalled()) return kExitStopped;
  // One skipped, failed or damaged item, or a report that could not be written, is enough for
  // kExitFailed. Refused extended attributes are printed but do not change the status.
  const bool whole = totals.skipped.empty() && totals.failures.empty() && totals.damaged.empty() && reported;
  return command.Finish(whole ? kExitOk : kExitFailed);
}

}  // namespace

// Parsing only stores the action, which shares ownership of the options because it runs after this
// function has returned.
void AddRecoverCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<RecoverOptions>();
  CLI::App* recover = app.add_subcommand(
      "recover", "Copy the named files and folders (with everything below them) into DIR; never overwrites");
  recover->add_option("PATH", options->paths, "Paths inside the volume, / separated")->required()->type_name("PATH");
  recover->add_option("-o,--output", options->destination, "The destination folder")->required()->type_name("DIR");
  recover
      ->add_option(
          "--scan", options->scan,
          "Build the tree by a scan after the open: lost, deleted, formatted or mft, as the file system offers")
      ->type_name("KIND");
  recover->add_flag("--no-fat", options->noFat,
                    "Read files from consecutive clusters instead of following the FAT (FAT volumes)");
  recover->add_flag("--no-attributes", options->noAttributes,
                    "Leave the recovered files, folders and links with the times and permission bits they get "
                    "when created here, instead of those the volume records (extended attributes are still copied)");
  // The range is checked while parsing, so RunRecover receives at least one worker and at most
  // kMaxBatchThreads.
  recover->add_option("--jobs", options->jobs, "Files copied at once (1 to 10; default: one per core, at most 10)")
      ->check(CLI::Range(1, SaveScheduler::kMaxBatchThreads))
      ->type_name("N");
  recover->add_option("--report", options->report, "Write a DFXML report of every item written, with its SHA-256")
      ->type_name("FILE");
  recover->callback(
      [&context, options] { context.action = [&context, options] { return RunRecover(context, *options); }; });
}

}  // namespace vellumar::cli
