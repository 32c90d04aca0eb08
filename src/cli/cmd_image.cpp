// `image SRC -o FILE [--start N] [--count N]` / `image SRC --to-disk DEVICE --confirm`: sector
// copy of a disk (SRC: its index) or of a volume (SRC: a name --vol accepts) with the list
// of unreadable sectors; an image file gets its ddrescue mapfile FILE.map, from which a
// second run goes on.
#include <fmt/core.h>

#include <algorithm>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/session.h"
#include "cli/stderr_messages.h"
#include "cli/translated.h"
#include "cli/terminal_progress.h"
#include "tools/imaging_copy.h"
#include "tools/imaging_source.h"

namespace vellumar::cli {
namespace {

struct ImageOptions {
  std::string source;
  std::string output;
  std::string toDisk;
  bool confirm = false;
  uint64_t start = 0;
  uint64_t count = 0;
};

// "0" and "12" are disk indexes; "0:1", a name with a letter and the empty string are not, and are
// treated as volume names.
bool IsDiskIndex(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// SRC as a source: a disk by its index, or the volume Session chooses by that name.
std::optional<ImageSource> ChooseSource(const Session& session, const std::string& text, int& status) {
  if (!IsDiskIndex(text)) {
    // The name is not passed on here: RunImage has already put it into the context the session was
    // built from.
    const auto volume = session.SelectVolume(status);
    if (!volume) return std::nullopt;
    return ResolveImageSource(*volume->disk, volume->partition, volume->logicalVolume);
  }
  // At most five digits reach std::stoul, so it cannot throw for a number out of range. "123456"
  // is simply reported as not found, like an index beyond the set.
  const DiskInfo* disk = text.size() < 6 ? session.Disks().At(std::stoul(text)) : nullptr;
  if (!disk) {
    PrintFailure("disk " + text + " not found (see `vellumar disks`)");
    status = kExitFailed;
    return std::nullopt;
  }
  return ResolveImageSource(*disk);
}

// Rebuilds the command from the parsed options and names --start and --count only when they are
// not zero. RunImage hands the text to CopyToFile.
std::string CommandText(const ImageOptions& options) {
  std::string text = "vellumar image " + options.source + " -o " + options.output;
  if (options.start) text += " --start " + std::to_string(options.start);
  if (options.count) text += " --count " + std::to_string(options.count);
  return text;
}

void PrintResult(const CliContext& context, const ImagingResult& result) {
  if (context.json) {
    // The "mapfile" key is present in every result, as null when no map was written.
    PrintJson(Json{{"sectors", result.sectorsCopied},
                   {"unreadable", result.unreadable},
                   {"mapfile", result.mapPath.empty() ? Json(nullptr) : Json(result.mapPath)}});
    return;
  }
  for (std::size_t i = 0; i < result.unreadable.size(); ++i)
    fmt::print("{}\t{}\n", Translated(UnreadableSectorText(i + 1)), result.unreadable[i]);
  // The completion line is left out for a stopped or failed run; the counts below are printed
  // either way.
  if (!result.stopped && !result.failed) fmt::print("{}\n", Translated("镜像完毕"));
  fmt::print("{} sectors copied, {} unreadable{}\n", result.sectorsCopied, result.unreadable.size(),
             result.mapPath.empty() ? "" : ", map " + result.mapPath);
}

int RunImage(const CliContext& context, const ImageOptions& options) {
  // Checked before the session is loaded, so a run without --confirm ends before any disk is
  // opened.
  if (!options.toDisk.empty() && !options.confirm) {
    PrintFailure("imaging onto " + options.toDisk + " overwrites it: add --confirm");
    return kExitFailed;
  }
  // The session selects its volume from the context, so SRC has to take the place of --vol in a
  // copy. A disk index clears the name, and a --vol given beside it has no effect.
  CliContext chosen = context;
  chosen.volume = IsDiskIndex(options.source) ? "" : options.source;
  StderrMessages messages;
  Session session(chosen, messages);
  if (const int status = session.Load()) return status;
  int status = kExitOk;
  const auto source = ChooseSource(session, options.source, status);
  if (!source) return status;
  // Kept for the end of the run, where a copy of the whole source reports what its device could
  // not supply.
  const uint64_t pastEnd = SectorsPastTheDevice(*source);
  std::string error;
  const auto view = OpenImageSourceView(session.Disks(), *source, session.Pool(), &error);
  if (!view) {
    PrintFailure("cannot open " + options.source + ": " + error);
    return kExitFailed;
  }
  const auto sectorView = OpenImageSectorView(*source, view->Size());
  ImagingRequest request;
  // The request holds plain pointers; view and sectorView own the objects and must live until the
  // copy has returned.
  request.source = view.get();
  request.sectorSource = sectorView.get();
  // Where the source begins, counted in sectors: with 512-byte sectors, a volume at byte 1048576
  // has base 2048.
  request.sectorBase = source->baseByte / SECTOR_SIZE;
  request.startSector = options.start;
  request.sectorCount = options.count;
  const auto domain = DomainOf(request);
  if (!domain) {
    PrintFailure("--start " + std::to_string(options.start) + " lies past the end of " + options.source + " (" +
                 std::to_string(view->Size() / SECTOR_SIZE) + " sectors)");
    return kExitFailed;
  }
  // A count that is too large only brings a notice, and the copy goes on with what there is. The
  // division rounds up, so a last partial sector counts: 1000 bytes are 2 sectors of 512.
  if (options.count && domain->length < options.count * SECTOR_SIZE)
    PrintFailure("--count reaches past the end of " + options.source + ": copying " +
                 std::to_string((domain->length + SECTOR_SIZE - 1) / SECTOR_SIZE) + " sectors");

  TerminalProgress progress(context.quiet);
  const ImagingResult result =
      options.toDisk.empty()
          ? CopyToFile(request, options.output, CommandText(options), progress)
          : CopyToDisk(request, options.toDisk, 0, ImageSourceDevices(session.Disks(), *source), progress);
  progress.Clear();
  // Nothing was read or even tried with a result, so only the error is shown. Otherwise the counts
  // and the unreadable sectors are printed before it.
  if (result.failed && result.sectorsCopied == 0 && result.unreadable.empty()) {
    PrintFailure(result.error);
    return kExitFailed;
  }
  PrintResult(context, result);
  if (result.failed) {
    PrintFailure(result.error);
    return kExitFailed;
  }
  // The image has been written in full, yet the exit status is kExitFailed so that a script
  // notices the filled sectors.
  if (!result.unreadable.empty()) {
    PrintFailure(std::to_string(result.unreadable.size()) + " sectors could not be read: they hold spaces (0x20)");
    return kExitFailed;
  }
  // Applies only without --count: a given count sets its own range, and a shortfall there was
  // announced before the copy.
  if (pastEnd > 0 && options.count == 0) {
    PrintFailure(options.source + " claims " + std::to_string(pastEnd) +
                 " sectors past the end of its device: they are not in the image");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

void AddImageCommand(CLI::App& app, CliContext& context) {
  auto options = std::make_shared<ImageOptions>();
  CLI::App* image = app.add_subcommand(
      "image",
      "Sector copy of a disk (SRC: its index) or a volume (SRC: a name --vol accepts), with the list of "
      "unreadable sectors and a ddrescue mapfile FILE.map beside the image");
  image->add_option("SRC", options->source, "A disk index, or a volume name or DISK:INDEX")
      ->required()
      ->type_name("SRC");
  auto* output =
      image->add_option("-o,--output", options->output, "The image file (a second run goes on from FILE.map)")
          ->type_name("FILE");
  auto* disk =
      image->add_option("--to-disk", options->toDisk, "Copy onto this block device instead")->type_name("DEVICE");
  // Giving both targets is refused during parsing. Neither can be marked as required, so the
  // callback below checks that one of them was given.
  output->excludes(disk);
  image->add_flag("--confirm", options->confirm, "Allow --to-disk to overwrite the device");
  image->add_option("--start", options->start, "First sector of the source to copy")->type_name("N");
  // Zero is refused on the command line because a count of 0 stands for "to the end" in the code.
  image->add_option("--count", options->count, "Sectors to copy (default: to the source's end)")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  // The error is thrown while CLI11 is still parsing, so a missing target is handled like its
  // other usage errors and no action is stored.
  image->callback([&context, options, output, disk] {
    if (output->count() == 0 && disk->count() == 0) throw CLI::RequiredError("-o FILE or --to-disk DEVICE");
    context.action = [&context, options] { return RunImage(context, *options); };
  });
}

}  // namespace vellumar::cli
