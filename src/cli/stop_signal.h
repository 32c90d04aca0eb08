// Ctrl+C asks long work to stop; the command keeps what it produced and exits 130.
#pragma once

namespace vellumar::cli {

// SIGINT and SIGTERM set the stop flag; a second signal ends the process at once.
void InstallStopHandler();
bool StopSignalled();

}  // namespace vellumar::cli
