// `stats [PATH] [--scan lost]`: bytes, files and folders at and below PATH (default the whole
// volume), reported with the statistics' result text.
#include <fmt/core.h>

#include <memory>
#include <string>

#include "browse/statistics.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/stderr_messages.h"
#include "cli/translated.h"
#include "cli/volume_command.h"

namespace vellumar::cli {
namespace {

// The default "/" makes a call without PATH count from the root of the volume.
struct StatsOptions {
  std::string path = "/";
  std::string scan;
};

// Starts the count, waits for it and then prints, so that this asynchronous work appears as one
// plain step to the caller.
int RunStats(const CliContext& context, const StatsOptions& options) {
  VolumeCommand command(context);
  if (const int status = command.Load(options.scan)) return status;
  const FsNode* node = FindNodePath(command.tree.engine->Root(), options.path);
  if (!node) {
    PrintFailure("no such path on the volume: " + options.path);
    return kExitFailed;
  }
  SizeTotals totals;
  MessageText text;
  // The second callback stores the result in the two locals above by reference. They must
  // therefore stay alive until the count is over, and hold nothing useful before that.
  if (!StartStatistics([node] { return TotalSubtree(*node); },
                       [&](const SizeTotals& t, const MessageText& s) {
                         totals = t;
                         text = s;
                       },
                       command.messages))
    return kExitFailed;
  // Must come before the first use of totals and text. Returning without it could leave the
  // callback writing into locals that no longer exist.
  WaitForStatistics();
  // The JSON carries the source form of the text, so it does not vary with the language; only the
  // plain output is translated.
  if (context.json) {
    PrintJson(Json{{"path", NodePathOf(*node)},
                   {"bytes", totals.bytes},
                   {"files", totals.files},
                   {"folders", totals.folders},
                   {"text", text.Source()}});
  } else {
    fmt::print("{}\n", Translated(text));
  }
  return command.Finish(kExitOk);
}

}  // namespace

// The options are shared with the stored action, which runs after parsing has finished.
void AddStatsCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<StatsOptions>();
  CLI::App* stats =
      app.add_subcommand("stats", "Bytes, files and folders at and below PATH (default the whole volume)");
  stats->add_option("PATH", options->path, "A path inside the volume, / separated")->type_name("PATH");
  stats
      ->add_option(
          "--scan", options->scan,
          "Build the tree by a scan after the open: lost, deleted, formatted or mft, as the file system offers")
      ->type_name("KIND");
  stats->callback(
      [&context, options] { context.action = [&context, options] { return RunStats(context, *options); }; });
}

}  // namespace vellumar::cli
