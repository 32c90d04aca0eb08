// What a command over the tree of one XFS volume sets up before its own work: the progress
// bar, the messages on stderr, the session, and the tree of the volume the options chose.
#pragma once

#include <optional>
#include <string>

#include "cli/cli_context.h"
#include "cli/session.h"
#include "cli/stderr_messages.h"
#include "cli/terminal_progress.h"
#include "cli/xfs_tree.h"

namespace vellumar::cli {

struct XfsCommand {
  explicit XfsCommand(const CliContext& context);
  XfsCommand(const XfsCommand&) = delete;
  XfsCommand& operator=(const XfsCommand&) = delete;

  // Loads the disks, chooses the volume and builds its tree (scanKind as LoadXfsTree takes
  // it); the bar is cleared afterwards. 0, or the exit status after the failure line.
  int Load(const std::string& scanKind);

  TerminalProgress progress;
  StderrMessages messages;
  Session session;
  XfsTree tree;
  std::optional<VolumeRef> ref;
};

}  // namespace vellumar::cli
