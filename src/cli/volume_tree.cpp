/*
 * Turns a chosen volume into a file tree: checks the scan name, finds the engine for the file
 * system, opens the view and lets the engine build. View, engine and damage mark are left in the
 * caller's VolumeTree. The cheap checks come before the volume is opened, and the check against
 * the engine's own scans comes before any building. A stop signal turns the result into
 * kExitStopped, even when the build itself succeeded.
 */
#include "cli/volume_tree.h"

#include <algorithm>

#include "cli/stderr_messages.h"
#include "cli/stop_signal.h"
#include "fs/volume_kind.h"

namespace vellumar::cli {

namespace {

struct ScanName {
  const char* text;
  ScanKind kind;
};

// Both parsing and the messages use this table, so its order is the order in which scans are
// listed. kOpen has no entry because it is chosen by empty text.
constexpr ScanName kScanNames[] = {
    {"lost", ScanKind::kLost},
    {"deleted", ScanKind::kDeleted},
    {"formatted", ScanKind::kFormatted},
    {"mft", ScanKind::kMft},
};

// Walks the table rather than kinds, so the order is fixed and duplicates appear once: {kMft,
// kDeleted} gives "--scan deleted, --scan mft".
std::string ScanNames(const std::vector<ScanKind>& kinds) {
  std::string out;
  for (const ScanName& name : kScanNames) {
    if (std::find(kinds.begin(), kinds.end(), name.kind) == kinds.end()) continue;
    out += (out.empty() ? "" : ", ") + std::string("--scan ") + name.text;
  }
  return out.empty() ? "no scan" : out;
}

}  // namespace

std::optional<ScanKind> ParseScanKind(const std::string& text) {
  if (text.empty()) return ScanKind::kOpen;
  for (const ScanName& name : kScanNames) {
    if (text == name.text) return name.kind;
  }
  return std::nullopt;
}

int LoadVolumeTree(Session& session, const VolumeRef& ref, const std::string& scanKind, Progress& progress,
                   StderrMessages& messages, VolumeTree& out) {
  const auto scan = ParseScanKind(scanKind);
  if (!scan) {
    PrintFailure("unknown scan '" + scanKind + "' (lost, deleted, formatted or mft)");
    return kExitUsage;
  }
  const FsKind kind = ref.partition ? EngineKindOf(*ref.partition) : EngineKindOf(*ref.logicalVolume);
  if (!HasEngine(kind)) {
    PrintFailure("this build cannot open the file system of " + ref.Name());
    return kExitFailed;
  }
  int status = 0;
  out.view = session.OpenView(ref, status);
  if (!out.view) {
    // A partition's disk that cannot be opened (a logical volume has no path of its own).
    if (ref.partition && ref.disk) messages.Show(MessageKind::kError, "error", MessageText::Format("%1 打开错误！", ref.disk->devicePath));
    // The fallback makes sure that a missing view is never reported as 0, which callers take for
    // success.
    return status ? status : kExitFailed;
  }
  out.engine = MakeEngine(kind, *out.view, messages, FindingsOf(ref));
  const std::vector<ScanKind> offered = out.engine->Scans();
  if (*scan != ScanKind::kOpen && std::find(offered.begin(), offered.end(), *scan) == offered.end()) {
    PrintFailure("the scan '" + scanKind + "' is not one for the file system of " + ref.Name() +
                 " (offered: " + ScanNames(offered) + ")");
    return kExitUsage;
  }
  // A scan builds its own tree: the engine opens first where the scan needs it (and scans on
  // when that open fails), and a scan that sweeps the whole volume needs no open at all.
  const std::size_t errorsBefore = messages.Errors();
  if (*scan == ScanKind::kOpen) {
    if (!out.engine->Build(ScanKind::kOpen, progress)) {
      const std::string hint = offered.empty() ? "" : " (" + ScanNames(offered) + " may find what is left)";
      PrintFailure("cannot open the file system on " + ref.Name() + hint);
      // A build cut short by a stop also returns false, so the flag decides between the two
      // statuses.
      return StopSignalled() ? kExitStopped : kExitFailed;
    }
    // The same messages object may have counted errors before this build, so only an increase
    // since then marks the tree as damaged. The mark is set only for a plain open, not for scans.
    out.damaged = messages.Errors() != errorsBefore;
  } else if (!out.engine->Build(*scan, progress)) {
    PrintFailure("the scan found no readable file system on " + ref.Name());
    return StopSignalled() ? kExitStopped : kExitFailed;
  }
  return StopSignalled() ? kExitStopped : 0;
}

// Runs the steps in the order they depend on each other and stops at the first failure. ref is set
// as soon as a volume is chosen, so it holds a value even when building the tree then fails.
int LoadChosenVolumeTree(Session& session, const std::string& scanKind, Progress& progress, StderrMessages& messages,
                         VolumeTree& out, std::optional<VolumeRef>& ref) {
  if (const int status = session.Load()) return status;
  int status = 0;
  ref = session.SelectVolume(status);
  if (!ref) return status ? status : kExitFailed;
  return LoadVolumeTree(session, *ref, scanKind, progress, messages, out);
}

}  // namespace vellumar::cli
