// The tree of a volume for the commands that list, count or recover it: the engine its file
// system kind chooses, and the open or one of the engine's scans of the volume the session
// chose.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "browse/node_path.h"
#include "browse/node_text.h"
#include "cli/session.h"
#include "cli/stderr_messages.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/volume_view.h"
#include "fs/fs_engine.h"

namespace vellumar::cli {

struct VolumeTree {
  std::unique_ptr<VolumeView> view;
  std::unique_ptr<FsEngine> engine;  // its Root() holds the tree
  // The open reported damage it skipped (no scan was asked): the command shows what could be
  // read and fails.
  bool damaged = false;
};

// The scan a --scan text names ("" the open; "lost", "deleted", "formatted", "mft");
// nullopt for another text.
std::optional<ScanKind> ParseScanKind(const std::string& text);

// Opens the volume and builds its tree; scanKind "" by the open, else by that scan (which opens
// first where it needs to, and scans on when that open fails). 0, or the exit status after the
// failure line was printed.
int LoadVolumeTree(Session& session, const VolumeRef& ref, const std::string& scanKind, Progress& progress,
                   StderrMessages& messages, VolumeTree& out);

// Load, SelectVolume and LoadVolumeTree in turn: the tree of the volume the options chose
// (ref receives it). 0, or the exit status after the failure line was printed.
int LoadChosenVolumeTree(Session& session, const std::string& scanKind, Progress& progress, StderrMessages& messages,
                         VolumeTree& out, std::optional<VolumeRef>& ref);

}  // namespace vellumar::cli
