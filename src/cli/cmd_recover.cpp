// `recover PATH... -o DIR [--scan lost] [--jobs N]`: copies the named files and folders of an
// XFS volume into DIR through the save engine. One named item is a single save; several are
// a batch of one job each on up to N workers. The room test comes before anything is written.
#include <fmt/core.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/stop_signal.h"
#include "cli/xfs_command.h"
#include "recover/save_operations.h"
#include "recover/xfs_node_writer.h"

namespace vellumar::cli {
namespace {

struct RecoverOptions {
  std::vector<std::string> paths;
  std::string destination;
  std::string scan;
  int jobs = SaveScheduler::kMaxBatchThreads;
};

// DIR without trailing "/" (the file-system root stays "/").
std::string DestinationFolder(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

void PrintTotals(const CliContext& context, const SaveTotals& totals, const std::string& destination) {
  std::vector<ItemFailure> notWritten = totals.skipped;
  notWritten.insert(notWritten.end(), totals.failures.begin(), totals.failures.end());
  if (context.json) {
    Json failed = Json::array();
    for (const ItemFailure& f : notWritten) failed.push_back({{"path", f.path}, {"reason", f.reason}});
    PrintJson(Json{{"files", totals.saved.files},
                   {"folders", totals.saved.folders},
                   {"bytes", totals.saved.bytes},
                   {"destination", destination},
                   {"stopped", totals.stopped},
                   {"failed", std::move(failed)}});
    return;
  }
  for (const ItemFailure& f : notWritten) PrintFailure("not written: " + f.path + ": " + f.reason);
  fmt::print("recovered {} files, {} folders, {} bytes into {}\n", totals.saved.files, totals.saved.folders,
             totals.saved.bytes, destination);
}

int RunRecover(const CliContext& context, const RecoverOptions& options) {
  XfsCommand command(context);
  if (const int status = command.Load(options.scan)) return status;

  const std::string destination = DestinationFolder(options.destination);
  auto writer = std::make_shared<XfsNodeWriter>(*command.tree.volume, *command.tree.view);
  std::vector<SaveJob> jobs;
  for (const std::string& path : options.paths) {
    const XfsNode* node = FindXfsPath(command.tree.volume->rootNode, path);
    if (node) {
      jobs.push_back(MakeSaveJob(node, writer, destination, XfsPathOf(*node)));
    } else {
      jobs.push_back(MakeSaveJob(std::monostate{}, nullptr, destination, path, "no such path on the volume"));
    }
  }

  SaveScheduler scheduler;
  const bool single = jobs.size() == 1;
  TerminalProgress& progress = command.progress;
  const SaveStart start = single ? SaveSelected(scheduler, std::move(jobs.front()), progress, command.messages)
                                 : SaveChecked(scheduler, std::move(jobs), options.jobs, progress, command.messages);
  if (start != SaveStart::kStarted) return kExitFailed;
  if (single) {
    scheduler.WaitSingle();
  } else {
    scheduler.WaitBatch();
  }
  progress.Clear();
  const SaveTotals totals = single ? scheduler.SingleTotals() : scheduler.BatchTotals();
  PrintTotals(context, totals, destination);
  if (totals.stopped || StopSignalled()) return kExitStopped;
  return totals.skipped.empty() && totals.failures.empty() ? kExitOk : kExitFailed;
}

}  // namespace

void AddRecoverCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<RecoverOptions>();
  CLI::App* recover = app.add_subcommand(
      "recover", "Copy the named files and folders (with everything below them) into DIR; never overwrites");
  recover->add_option("PATH", options->paths, "Paths inside the volume, / separated")->required()->type_name("PATH");
  recover->add_option("-o,--output", options->destination, "The destination folder")->required()->type_name("DIR");
  recover->add_option("--scan", options->scan, "Build the tree by a scan instead of the open (XFS: lost)")
      ->type_name("KIND");
  recover->add_option("--jobs", options->jobs, "Items copied at once when several are named (1 to 10)")
      ->check(CLI::Range(1, SaveScheduler::kMaxBatchThreads))
      ->type_name("N");
  recover->callback(
      [&context, options] { context.action = [&context, options] { return RunRecover(context, *options); }; });
}

}  // namespace vellumar::cli
