/*
 * Records SIGINT or SIGTERM in a flag that long work polls; nothing here clears it again.
 */
#include "cli/stop_signal.h"

#include <atomic>
#include <csignal>

namespace vellumar::cli {
namespace {

std::atomic<bool> stopFlag{false};
// A signal handler may use an atomic only if it is lock-free; a lock could deadlock with the
// interrupted code.
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int) { stopFlag.store(true); }

}  // namespace

void InstallStopHandler() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;  // the next signal takes its default action
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool StopSignalled() { return stopFlag.load(); }

}  // namespace vellumar::cli
