// What a command over the tree of one volume sets up before its own work: the progress bar,
// the messages on stderr, the session, and the tree of the volume the options chose.
#pragma once

#include <optional>
#include <string>

#include "cli/cli_context.h"
#include "cli/session.h"
#include "cli/stderr_messages.h"
#include "cli/terminal_progress.h"
#include "cli/volume_tree.h"

namespace vellumar::cli {

struct VolumeCommand {
  explicit VolumeCommand(const CliContext& context);
  VolumeCommand(const VolumeCommand&) = delete;
  VolumeCommand& operator=(const VolumeCommand&) = delete;

  // Loads the disks, chooses the volume and builds its tree (scanKind as LoadVolumeTree
  // takes it); the bar is cleared afterwards. 0, or the exit status after the failure line.
  int Load(const std::string& scanKind);
  // The status a command that did its work ends with: status, or 1 with a failure line when
  // the open met damage it skipped.
  int Finish(int status) const;

  TerminalProgress progress;
  StderrMessages messages;
  Session session;
  VolumeTree tree;
  std::optional<VolumeRef> ref;
};

}  // namespace vellumar::cli
