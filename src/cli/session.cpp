/*
 * Builds the set of disks a command works on and picks and opens one volume of it. Load fills
 * disks_ from devices and images, then adds found volumes and regions to the first disk. Volumes
 * numbers the entries of that list, SelectVolume searches those numbers and names, and OpenView
 * reads the chosen one through the shared pool_. Load has to come first, since the VolumeRefs
 * point into disks_. Each failing step prints its own line, so callers only pass the status on.
 */
#include "cli/session.h"

#include <charconv>

#include "cli/stderr_messages.h"
#include "cli/terminal_progress.h"
#include "core/disk_discovery.h"
#include "partition/discover.h"
#include "tools/partition_search.h"
#include "tools/region.h"

namespace vellumar::cli {
namespace {

// Reads "DISK:INDEX" strictly: "0:2" gives {0, 2}, while "0:", ":2", "1:2x", "-1:0" and numbers
// too large for size_t give nullopt. Such text is then looked up as a name, so a name may contain
// a colon, as in "E:".
std::optional<std::pair<std::size_t, std::size_t>> ParseDiskIndex(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  std::size_t disk = 0, index = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  const auto a = std::from_chars(begin, begin + colon, disk);
  const auto b = std::from_chars(begin + colon + 1, end, index);
  if (colon == 0 || a.ec != std::errc() || a.ptr != begin + colon || b.ec != std::errc() || b.ptr != end ||
      colon + 1 == text.size())
    return std::nullopt;
  return std::pair{disk, index};
}

bool Names(const VolumeRef& v, const std::string& wanted) {
  if (v.Name() == wanted) return true;
  if (v.partition)
    return (!v.partition->driveLetter.empty() && v.partition->driveLetter == wanted) ||
           (!v.partition->volumeName.empty() && v.partition->volumeName == wanted);
  // Volumes sets either partition or logicalVolume, so the latter is valid here. The disk's
  // devicePath serves as the group: "vg0/home" matches volume home on disk vg0.
  return v.disk->devicePath + "/" + v.logicalVolume->name == wanted;
}

// A volume worth choosing on its own: not the container of another volume manager.
bool Openable(const VolumeRef& v) {
  // A partition that carries a physical volume's UUID or the dynamic type byte is left out of the
  // automatic choice, though --vol can still name it.
  return !v.partition || (v.partition->pvUuid.empty() && v.partition->typeByte != type_byte::kDynamic);
}

std::string Where(const VolumeRef& v) { return std::to_string(v.diskIndex) + ":" + std::to_string(v.index); }

}  // namespace

// Both references are kept, so context and messages must outlive the session.
Session::Session(const CliContext& context, Messages& messages) : context_(context), messages_(messages) {}

int Session::Load() {
  const DiskAnalysis analysis = StandardDiskAnalysis(pool_);
  if (context_.devices) {
    std::vector<std::string> unopened;
    EnumerateDisks(disks_, messages_, analysis, {}, &unopened);
    // A device that cannot be opened is only a warning and loading goes on, unlike an image the
    // user named, which ends the load.
    for (const std::string& disk : unopened) messages_.Show(MessageKind::kWarning, "", "cannot open " + disk);
  }
  for (const std::string& path : context_.images) {
    NullMessages quiet;  // the failure is told in one line below
    std::string systemError;
    if (!OpenImageFile(path, disks_, quiet, analysis, &systemError)) {
      PrintFailure(ImageOpenFailedText(path, systemError));
      return kExitFailed;
    }
  }
  if (context_.regions.empty() && context_.findLost.empty()) return kExitOk;
  // Only entries of kind kDisk qualify, and the first in list order is taken, so with --devices a
  // machine disk found there comes before an image.
  DiskInfo* first = disks_.Find([](const DiskInfo& d) { return d.kind == disk_kind::kDisk; });
  if (!first) {
    PrintFailure(std::string(context_.findLost.empty() ? "--region" : "--find-lost") +
                 " needs a disk: give one with -i or --devices");
    return kExitUsage;
  }
  // The search runs before the regions are added, so regions are listed after the volumes it
  // found.
  if (!context_.findLost.empty()) {
    // The records found are appended to the disk, after those of its table.
    TerminalProgress progress(context_.quiet);
    // The sector scan covers the disk from sector 0 to its whole length in sectors; the other
    // permitted value, "geometry", takes the second branch.
    const SearchResult found = context_.findLost == "sectors"
                                   ? ScanSectors(*first, pool_, 0, first->sizeBytes / SECTOR_SIZE, progress)
                                   : SearchByGeometry(*first, pool_, SearchUnit::kCylinder, 0, progress);
    // The bar has to go before a failure line is printed, or the two would share a line.
    progress.Clear();
    if (!found.opened) {
      PrintFailure(first->devicePath + ": cannot be opened (" + pool_.LastError() + ")");
      return kExitFailed;
    }
  }
  for (const std::string& text : context_.regions) {
    std::string error;
    const auto request = ParseRegion(text, error);
    if (!request) {
      PrintFailure(error);
      return kExitUsage;
    }
    if (MessageText refusal; !AddRegion(*request, *first, pool_, refusal)) {
      PrintFailure(MessageText::Format("--region %1: %2", text, refusal));
      return kExitUsage;
    }
  }
  return kExitOk;
}

// The index runs on from partitions to logical volumes: on a disk with 3 partitions and 2 logical
// volumes, the latter get 3 and 4. A disk without volumes still uses up a diskIndex. The entries
// hold pointers into disks_ and are valid only while that list stays unchanged.
std::vector<VolumeRef> Session::Volumes() const {
  std::vector<VolumeRef> volumes;
  std::size_t diskIndex = 0;
  for (const DiskInfo& disk : disks_) {
    std::size_t index = 0;
    for (const PartitionInfo& p : disk.partitions) volumes.push_back({{&disk, &p, nullptr}, diskIndex, index++});
    for (const LvmLogicalVolume& lv : disk.logicalVolumes)
      volumes.push_back({{&disk, nullptr, &lv}, diskIndex, index++});
    ++diskIndex;
  }
  return volumes;
}

// Writes status only when it returns nullopt; on success the caller's value is left as it was.
std::optional<VolumeRef> Session::SelectVolume(int& status) const {
  const std::vector<VolumeRef> all = Volumes();
  std::vector<VolumeRef> found;
  const std::string& wanted = context_.volume;
  if (wanted.empty()) {
    for (const VolumeRef& v : all)
      if (Openable(v)) found.push_back(v);
    if (found.empty()) {
      PrintFailure("no volume found");
      status = kExitFailed;
      return std::nullopt;
    }
    if (found.size() > 1) {
      PrintFailure("more than one volume: choose one with --vol NAME or --vol DISK:INDEX (see `vellumar disks`)");
      status = kExitUsage;
      return std::nullopt;
    }
    return found.front();
  }
  // The numeric form wins over names: text such as "1:2" is never tried as a name, even when no
  // such entry exists.
  if (const auto at = ParseDiskIndex(wanted)) {
    for (const VolumeRef& v : all)
      if (v.diskIndex == at->first && v.index == at->second) return v;
    PrintFailure("volume " + wanted + " not found");
    status = kExitFailed;
    return std::nullopt;
  }
  for (const VolumeRef& v : all)
    if (Names(v, wanted)) found.push_back(v);
  if (found.size() == 1) return found.front();
  if (found.empty()) {
    PrintFailure("volume " + wanted + " not found");
    status = kExitFailed;
  } else {
    std::string places;
    // Lists each match as DISK:INDEX, for example "0:1, 1:0", so that the user can repeat the
    // command with one of them.
    for (const VolumeRef& v : found) places += (places.empty() ? "" : ", ") + Where(v);
    PrintFailure("volume name " + wanted + " is not unique (" + places + "): choose one with --vol DISK:INDEX");
    status = kExitUsage;
  }
  return std::nullopt;
}

// Null with status set when the volume cannot be opened. An incomplete volume still gives a usable
// view: the line is printed, but status stays untouched and the command goes on.
std::unique_ptr<VolumeView> Session::OpenView(const VolumeRef& volume, int& status) {
  std::string error;
  std::unique_ptr<VolumeView> view = OpenVolume(volume, disks_, pool_, &error);
  if (!view) {
    PrintFailure("cannot open volume " + volume.Name() + ": " + error);
    status = kExitFailed;
  } else if (CheckVolumeMembers(volume, disks_, pool_) == LayoutHealth::kIncomplete) {
    PrintFailure("volume " + volume.Name() +
                 " is incomplete: its bytes on missing or cut-short members are unreadable");
  }
  return view;
}

}  // namespace vellumar::cli
