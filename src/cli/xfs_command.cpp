/*
 * Sets up one XFS command: the messages take the progress bar, and the session takes the messages.
 */
#include "cli/xfs_command.h"

namespace vellumar::cli {

XfsCommand::XfsCommand(const CliContext& context)
    : progress(context.quiet), messages(&progress), session(context, messages) {}

int XfsCommand::Load(const std::string& scanKind) {
  const int status = LoadChosenXfsTree(session, scanKind, progress, messages, tree, ref);
  progress.Clear();
  return status;
}

}  // namespace vellumar::cli
