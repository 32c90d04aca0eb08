// The subcommands. Each cmd_*.cpp defines one Add…Command, which adds its subcommand with its
// own options and sets context.action in the subcommand's callback; main.cpp lists them.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/cli_context.h"

namespace vellumar::cli {

void AddDisksCommand(CLI::App& app, CliContext& context);
void AddLsCommand(CLI::App& app, CliContext& context);
void AddRecoverCommand(CLI::App& app, CliContext& context);
void AddStatsCommand(CLI::App& app, CliContext& context);
void AddImageCommand(CLI::App& app, CliContext& context);
void AddFreeSpaceCommand(CLI::App& app, CliContext& context);
void AddSearchCommand(CLI::App& app, CliContext& context);
void AddPtableCommand(CLI::App& app, CliContext& context);

}  // namespace vellumar::cli
