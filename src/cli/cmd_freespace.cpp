// `freespace -o FILE [--layout packed|inplace]`: the free clusters of the FAT32 or NTFS volume
// chosen by --vol into a new file, back to back or each at its own byte of the volume.
#include <fmt/core.h>

#include <map>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/session.h"
#include "cli/stderr_messages.h"
#include "cli/terminal_progress.h"
#include "tools/freespace_extract.h"

namespace vellumar::cli {
namespace {

struct FreeSpaceOptions {
  std::string output;
  // Kept when --layout is not given.
  FreeSpaceLayout layout = FreeSpaceLayout::kPacked;
};

// The text form leaves out the unreadable byte counts, because RunFreeSpace reports them as
// failures afterwards; the JSON object carries them itself.
void PrintResult(const CliContext& context, const FreeSpaceList& list, const FreeSpaceResult& result,
                 const std::string& output) {
  if (context.json) {
    PrintJson(Json{{"fs", list.fs},
                   {"clusterBytes", list.clusterBytes},
                   {"clusters", result.clusters},
                   {"bytes", result.bytes},
                   {"unreadableBytes", result.unreadableBytes},
                   {"unknownTableBytes", list.unreadableTableBytes},
                   {"stopped", result.stopped},
                   {"output", output}});
    return;
  }
  fmt::print("{} free clusters of {} bytes ({} bytes) of the {} volume into {}{}\n", result.clusters, list.clusterBytes,
             result.bytes, list.fs, output, result.stopped ? " (stopped)" : "");
}

// Loads the set, selects and opens the volume, lists its free clusters and copies them. A failure
// in the steps before the copy ends the run at once. After it, the result is printed first and the
// problems follow, so one run may report several.
int RunFreeSpace(const CliContext& context, const FreeSpaceOptions& options) {
  StderrMessages messages;
  Session session(context, messages);
  if (const int status = session.Load()) return status;
  int status = kExitOk;
  // status is filled through the reference when no volume comes back, and that value becomes the
  // exit status; OpenView works the same way.
  const auto volume = session.SelectVolume(status);
  if (!volume) return status;
  const auto view = session.OpenView(*volume, status);
  if (!view) return status;
  std::string error;
  const auto list = BuildFreeSpaceList(*view, &error);
  if (!list) {
    PrintFailure(volume->Name() + ": " + error);
    return kExitFailed;
  }
  TerminalProgress progress(context.quiet);
  const FreeSpaceResult result = ExtractFreeSpace(*view, *list, options.output, options.layout, progress);
  // The progress display has to go before the result or an error is printed, or they would share
  // the terminal line.
  progress.Clear();
  // Nothing was copied, so there is no result to show. A failure after some clusters prints the
  // result and then the error.
  if (result.failed && result.clusters == 0) {
    PrintFailure(result.error);
    return kExitFailed;
  }
  PrintResult(context, *list, result, options.output);
  status = kExitOk;
  if (result.failed) {
    PrintFailure(result.error);
    status = kExitFailed;
  }
  // The copy may have succeeded, but the list it worked from had gaps, so the exit status still
  // has to be kExitFailed.
  if (list->unreadableTableBytes > 0) {
    PrintFailure(std::to_string(list->unreadableTableBytes) + " bytes of the " +
                 (list->fs == "NTFS" ? "cluster bitmap" : "file allocation table") +
                 " could not be read: their clusters are not in the output");
    status = kExitFailed;
  }
  if (result.unreadableBytes > 0) {
    PrintFailure(std::to_string(result.unreadableBytes) + " bytes of free clusters could not be read: they hold zeros");
    status = kExitFailed;
  }
  return status;
}

}  // namespace

void AddFreeSpaceCommand(CLI::App& app, CliContext& context) {
  // The options are bound to these fields now but filled during parsing, after this function has
  // returned. The shared pointer held by the callback and the action keeps them alive until the
  // run.
  auto options = std::make_shared<FreeSpaceOptions>();
  CLI::App* command =
      app.add_subcommand("freespace", "Free clusters of a FAT32 or NTFS volume (--vol) into a new file");
  command->add_option("-o,--output", options->output, "The new file")->required()->type_name("FILE");
  command
      ->add_option("--layout", options->layout,
                   "packed: the clusters back to back (default); inplace: each at its byte of the volume")
      ->transform(CLI::CheckedTransformer(std::map<std::string, FreeSpaceLayout>{
          {"packed", FreeSpaceLayout::kPacked}, {"inplace", FreeSpaceLayout::kInPlace}}))
      ->type_name("packed|inplace");
  command->callback(
      [&context, options] { context.action = [&context, options] { return RunFreeSpace(context, *options); }; });
}

}  // namespace vellumar::cli
