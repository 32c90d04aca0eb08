/*
 * Sets up the command line, parses it and runs the chosen command. The shared options are bound to
 * fields of one CliContext, which is also handed to every Add...Command call, so parsing fills the
 * same object that the action later works from. The action is called only once parsing has
 * succeeded, and its return value becomes the exit status unless a stop signal arrived.
 */
#include <string>

#include <CLI/CLI.hpp>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/stop_signal.h"

using namespace vellumar::cli;

int main(int argc, char** argv) {
  CLI::App app{"Vellumar: data recovery for XFS, FAT and NTFS disks and images"};
  app.require_subcommand(1);
  // Shared options may stand before or after the subcommand.
  app.fallthrough();

  CliContext context;
  // Joins the arguments with single spaces and no leading one, the program name included.
  for (int i = 0; i < argc; ++i) context.commandLine += (i == 0 ? "" : " ") + std::string(argv[i]);
  // One value per occurrence, so that `ls -i disk.img /path` keeps /path for the command.
  app.add_option("-i,--image", context.images, "A disk image or block device to add (repeatable, in order)")
      ->type_name("FILE")
      ->allow_extra_args(false);
  app.add_flag("--devices", context.devices, "Also discover the machine's physical disks");
  app.add_option("--region", context.regions,
                 "Add a region on the first disk: START:COUNT in sectors, optionally :FS "
                 "(xfs, ntfs, fat32, fat16, ext)")
      ->type_name("START:COUNT[:FS]")
      ->allow_extra_args(false);
  app.add_option("--find-lost", context.findLost,
                 "Add the volumes the lost-partition search finds on the first disk, by its geometry or sector "
                 "by sector; they are listed and opened like partitions")
      ->check(CLI::IsMember({"geometry", "sectors"}))
      ->type_name("geometry|sectors");
  app.add_option("--vol", context.volume, "The volume to work on: a name as `disks` lists it, or DISK:INDEX")
      ->type_name("VOLUME");
  app.add_flag("--json", context.json, "Print results as JSON");
  app.add_flag("--quiet", context.quiet, "No progress bar");

  AddDisksCommand(app, context);
  AddLsCommand(app, context);
  AddRecoverCommand(app, context);
  AddStatsCommand(app, context);
  AddImageCommand(app, context);
  AddFreeSpaceCommand(app, context);
  AddSearchCommand(app, context);
  AddPtableCommand(app, context);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help through this exception too: exit prints the text and returns 0 for it,
    // which becomes kExitOk. Its other codes are folded into kExitUsage.
    const int status = app.exit(e);
    return status == 0 ? kExitOk : kExitUsage;
  }
  // Until here Ctrl+C still ends the process at once; from here on it only sets the flag that the
  // work has to poll.
  InstallStopHandler();
  if (!context.action) return kExitUsage;
  const int status = context.action();
  // Work that Ctrl+C stopped ends with 130, whatever the command made of the stop.
  return StopSignalled() ? kExitStopped : status;
}
