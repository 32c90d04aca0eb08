/*
 * Ties together what a command on one volume's tree needs. Declaration order matters: messages
 * points to progress, and session refers to messages.
 */
#include "cli/volume_command.h"

namespace vellumar::cli {

VolumeCommand::VolumeCommand(const CliContext& context)
    : progress(context.quiet), messages(&progress), session(context, messages) {}

int VolumeCommand::Load(const std::string& scanKind) {
  const int status = LoadChosenVolumeTree(session, scanKind, progress, messages, tree, ref);
  progress.Clear();
  return status;
}

int VolumeCommand::Finish(int status) const {
  // A failure keeps its own status; damage only changes a success.
  if (status != 0 || !tree.damaged) return status;
  PrintFailure("the volume is damaged: what could be read is shown, the damage reported above was skipped");
  return kExitFailed;
}

}  // namespace vellumar::cli
