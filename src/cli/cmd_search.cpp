// `search [--heads N] [--unit cylinder|head|sector]` / `search --sectors [--vol VOLUME]`:
// the lost-partition search of the first disk, by its geometry or sector by sector over the
// whole disk or one partition's range; prints every volume found once.
#include <fmt/core.h>

#include <map>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/session.h"
#include "cli/stderr_messages.h"
#include "cli/terminal_progress.h"
#include "core/text.h"
#include "tools/partition_search.h"

namespace vellumar::cli {
namespace {

// heads and unit matter only to the geometry search; with sectors set they are not used.
struct SearchOptions {
  uint32_t heads = 0;  // 0: the disk's own
  SearchUnit unit = SearchUnit::kCylinder;
  bool sectors = false;
};

// The disk must be the copy that was searched, not the session's record, because the found volumes
// refer to partitions that the search appended to it.
void PrintFound(const CliContext& context, const DiskInfo& disk, const SearchResult& result) {
  if (context.json) {
    Json found = Json::array();
    for (const FoundVolume& f : result.found) {
      const PartitionInfo& p = disk.partitions[f.partitionIndex];
      found.push_back(Json{{"startSector", p.startSector},
                           {"sectorCount", p.sectorCount},
                           {"fs", p.fsMarker},
                           {"label", p.label},
                           {"how", std::string(FoundHowText(f.how))}});
    }
    PrintJson(Json{{"found", found}});
    return;
  }
  for (const FoundVolume& f : result.found) {
    const PartitionInfo& p = disk.partitions[f.partitionIndex];
    fmt::print("{:<12} {:<8} {:<12} start {:>12}  count {:>12}  {:>9}  by its {}\n", p.name, p.fsMarker,
               p.label.empty() ? "-" : p.label, p.startSector, p.sectorCount, SizeText(p.sectorCount * SECTOR_SIZE),
               FoundHowText(f.how));
  }
  // One result reads "1 volume found"; none after a stop reads "0 volumes found (stopped)".
  fmt::print("{} volume{} found{}\n", result.found.size(), result.found.size() == 1 ? "" : "s",
             result.stopped ? " (stopped)" : "");
}

// Settles the disk and the sector range first, then searches a copy of the record and prints from
// that same copy.
int RunSearch(const CliContext& context, const SearchOptions& options) {
  StderrMessages messages;
  Session session(context, messages);
  if (const int status = session.Load()) return status;
  const DiskInfo* source = session.Disks().Find([](const DiskInfo& d) { return d.kind == disk_kind::kDisk; });
  if (!source) {
    PrintFailure("search needs a disk: give one with -i or --devices");
    return kExitUsage;
  }
  // The range starts out as the whole disk and is narrowed only by --vol. A partition at sector
  // 2048 with 4096 sectors makes the scan cover sectors 2048 to 6143.
  uint64_t first = 0;
  uint64_t count = source->sizeBytes / SECTOR_SIZE;
  if (!context.volume.empty()) {
    // The geometry search takes no range, so --vol without --sectors is refused rather than
    // silently ignored.
    if (!options.sectors) {
      PrintFailure("--vol chooses the range of the sector scan: give --sectors too");
      return kExitUsage;
    }
    int status = kExitOk;
    const auto volume = session.SelectVolume(status);
    // SelectVolume sets the status when it returns nothing, so it is passed on as it is.
    if (!volume) return status;
    // The partition pointer is tested first because the last operand goes through it. Volumes
    // without a partition, or with another member layout than a single one, do not describe one
    // continuous range of one disk.
    if (!volume->partition || volume->disk->kind != disk_kind::kDisk ||
        volume->partition->memberLayout != member_layout::kSingle) {
      PrintFailure(volume->Name() + ": not a partition of a disk; the sector scan reads one range of one disk");
      return kExitUsage;
    }
    // The chosen volume may lie on another disk than the first, so the source must be replaced
    // before the copy is made.
    source = volume->disk;
    first = volume->partition->startSector;
    count = volume->partition->sectorCount;
  }
  // The search appends what it finds to its own copy of the disk record.
  DiskInfo disk = *source;
  TerminalProgress progress(context.quiet);
  const SearchResult result = options.sectors
                                  ? ScanSectors(disk, session.Pool(), first, count, progress)
                                  : SearchByGeometry(disk, session.Pool(), options.unit, options.heads, progress);
  progress.Clear();
  // Separates a disk that could not be opened from a search that ran and found nothing; both leave
  // the found list empty.
  if (!result.opened) {
    PrintFailure(disk.devicePath + ": cannot be opened (" + session.Pool().LastError() + ")");
    return kExitFailed;
  }
  PrintFound(context, disk, result);
  // Finding nothing is a failure only when the search ran to its end. A stopped one proves nothing
  // about the rest of the disk and returns kExitOk.
  if (result.found.empty() && !result.stopped) {
    PrintFailure("no lost volume found");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

void AddSearchCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<SearchOptions>();
  CLI::App* command = app.add_subcommand(
      "search", "Lost-partition search of the first disk: by its geometry, or sector by sector (--sectors)");
  // A typed 0 is rejected by the range, so 0 in the options can only mean that the flag was not
  // given.
  command->add_option("--heads", options->heads, "Heads per cylinder of the geometry search (default: the disk's)")
      ->check(CLI::Range(1, 255))
      ->type_name("N");
  // The transformer turns the typed word into the enum value during parsing; an unknown word ends
  // the parse with an error.
  command
      ->add_option("--unit", options->unit,
                   "Candidates at every cylinder (default), every track (head) or every sector")
      ->transform(CLI::CheckedTransformer(std::map<std::string, SearchUnit>{
          {"cylinder", SearchUnit::kCylinder}, {"head", SearchUnit::kHead}, {"sector", SearchUnit::kSector}}))
      ->type_name("cylinder|head|sector");
  command->add_flag("--sectors", options->sectors,
                    "Scan every sector of the disk, or of the range of the volume --vol names");
  // The search itself runs later, through context.action; the shared pointer keeps the options
  // alive until then.
  command->callback(
      [&context, options] { context.action = [&context, options] { return RunSearch(context, *options); }; });
}

}  // namespace vellumar::cli
