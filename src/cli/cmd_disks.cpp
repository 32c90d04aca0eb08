// `disks`: every disk of the set with its partitions and volumes.
#include <fmt/core.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/disk_map_lines.h"
#include "cli/json_output.h"
#include "cli/session.h"
#include "cli/stderr_messages.h"
#include "cli/terminal_width.h"
#include "core/fs_text.h"
#include "core/group_members.h"
#include "core/image_info.h"
#include "core/records.h"
#include "core/text.h"
#include "core/volume_opener.h"
#include "fs/probe_table.h"

namespace vellumar::cli {
namespace {

// A group fails the first test and a disk with a number the second, so what is left was opened
// from an image file. DiskJson and PrintDisk use this to decide whether to show the image details.
bool IsImage(const DiskInfo& disk) { return disk.kind == disk_kind::kDisk && disk.diskNumber.empty(); }

std::string KindText(const DiskInfo& disk) {
  switch (disk.kind) {
    case disk_kind::kLvmGroup: return "lvm-group";
    case disk_kind::kLdmGroup: return "ldm-group";
    default: return IsImage(disk) ? "image" : "disk";
  }
}

// A partition that is an LVM2 physical volume holds no file system of its own: "LVM", the
// text of its group.
std::string PartitionFsText(const PartitionInfo& p) { return p.pvUuid.empty() ? FileSystemText(p) : "LVM"; }

// Callers pass either p or lv and null for the other; the one that is set picks the volume whose
// members are checked.
LayoutHealth Members(Session& session, const DiskInfo& disk, const PartitionInfo* p, const LvmLogicalVolume* lv) {
  return CheckVolumeMembers({&disk, p, lv}, session.Disks(), session.Pool());
}

// "incomplete" (bytes lost) or "degraded" (a member lacks, every byte still reads) on a
// volume's JSON object.
void MarkMembers(Json& volume, LayoutHealth health) {
  // Sets a key only when there is something to report and never clears one, so an "incomplete"
  // that DiskJson has already set stays.
  if (health == LayoutHealth::kIncomplete) volume["incomplete"] = true;
  if (health == LayoutHealth::kDegraded) volume["degraded"] = true;
}

bool IsGroup(const DiskInfo& disk) { return disk.kind == disk_kind::kLvmGroup || disk.kind == disk_kind::kLdmGroup; }

Json ImageJson(const ImageInfo& image) {
  Json acquisition = Json::object();
  // Keyed by v.key, where PrintImage shows v.label for the same value. Should two values share a
  // key, the later one replaces the earlier.
  for (const ImageInfo::Value& v : image.acquisition) acquisition[v.key] = v.value;
  return {{"format", ImageFormatText(image.format)},
          {"variant", image.variant},
          {"files", image.files},
          {"damage", image.damage},
          {"acquisition", std::move(acquisition)}};
}

// The two arrays are filled first and then moved into the disk's object. The keys "missing" and
// "image" are added afterwards, since they exist only for some kinds of disk.
Json DiskJson(std::size_t index, const DiskInfo& disk, Session& session) {
  Json partitions = Json::array();
  std::size_t entry = 0;
  for (const PartitionInfo& p : disk.partitions) {
    partitions.push_back({{"index", entry++},
                          {"name", p.name},
                          {"fs", PartitionFsText(p)},
                          {"label", p.label},
                          {"startSector", p.startSector},
                          {"sectorCount", p.sectorCount},
                          {"typeByte", p.typeByte},
                          {"mount", p.driveLetter}});
    // The volume claims more sectors than its partition holds, for example 2048 claimed in 2000.
    // This is separate from the state of the members, which MarkMembers adds next, so a volume can
    // carry both "incomplete" and "degraded".
    if (p.claimedSectors > p.sectorCount) partitions.back()["incomplete"] = true;
    MarkMembers(partitions.back(), Members(session, disk, &p, nullptr));
  }
  Json volumes = Json::array();
  for (const LvmLogicalVolume& lv : disk.logicalVolumes) {
    volumes.push_back({{"name", lv.name}, {"fs", lv.fsMarker}, {"label", lv.label}, {"sizeSectors", lv.sizeSectors}});
    if (lv.claimedSectors > lv.sizeSectors) volumes.back()["incomplete"] = true;
    MarkMembers(volumes.back(), Members(session, disk, nullptr, &lv));
  }
  Json json{{"index", index},
            {"name", DiskIdentity(disk)},
            {"path", disk.devicePath},
            {"kind", KindText(disk)},
            {"sizeBytes", disk.sizeBytes},
            {"sectorSize", disk.sectorSize},
            {"partitions", std::move(partitions)},
            {"logicalVolumes", std::move(volumes)}};
  // A group gets the "missing" array even when it is empty; for an image or a disk the key is
  // absent.
  if (IsGroup(disk)) {
    Json missing = Json::array();
    for (const GroupMember* m : MissingMembers(session.Disks(), disk)) missing.push_back(m->name);
    json["missing"] = std::move(missing);
  }
  if (IsImage(disk)) json["image"] = ImageJson(disk.image);
  return json;
}

// A plain table: columns as wide as their widest cell.
class Table {
 public:
  // The header is stored as row 0, so it counts towards the column widths and rows_.front() exists
  // even when nothing was added.
  explicit Table(std::vector<std::string> header) { rows_.push_back(std::move(header)); }
  void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  void Print() const {
    // There is one width per header cell, so a row must not have more cells than the header.
    std::vector<std::size_t> width(rows_.front().size(), 0);
    for (const auto& row : rows_)
      for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], Columns(row[c]));
    for (const auto& row : rows_) {
      std::string line = "  ";
      for (std::size_t c = 0; c < row.size(); ++c) {
        line += row[c];
        // Pads to the column's width plus a gap of two. The last cell gets no padding, and the
        // loop below strips what empty cells at the end of a row leave behind, such as a blank
        // Mount.
        if (c + 1 < row.size()) line += std::string(width[c] - Columns(row[c]) + 2, ' ');
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      fmt::print("{}\n", line);
    }
  }

 private:
  // Terminal columns of UTF-8 text: continuation bytes take none, wide characters two.
  static std::size_t Columns(const std::string& s) {
    // The lead byte alone decides the width: C3 A9 (é) counts 1 and E9 95 9C (镜) counts 2. Bytes
    // from 80 to BF match no branch and add nothing.
    std::size_t n = 0;
    for (const char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      if (c < 0x80)
        n += 1;
      else if (c >= 0xE0)
        n += 2;
      else if (c >= 0xC0)
        n += 1;
    }
    return n;
  }
  // All rows are kept until Print, because a column's width is known only once its last cell is.
  std::vector<std::vector<std::string>> rows_;
};

// A member that is not in the set, as the group's metadata knows it.
std::string MissingText(const DiskInfo& group, const GroupMember& m) {
  // The parenthesis opened here is closed in the return, so the hint falls inside it: "missing:
  // pv1 (PV UUID abc, last seen as /dev/sdb1)".
  std::string text =
      "  missing: " + m.name + (group.kind == disk_kind::kLvmGroup ? " (PV UUID " : " (disk GUID ") + m.idText;
  if (!m.deviceHint.empty()) text += ", last seen as " + m.deviceHint;
  return text + ")";
}

// The line under the table for a volume some of whose members are missing.
void PrintMembers(const std::string& name, LayoutHealth health) {
  // Any other health prints nothing, so PrintDisk can call this for every volume.
  if (health == LayoutHealth::kIncomplete)
    fmt::print("  {}: incomplete, part of it lies on a missing or cut-short member and cannot be read\n", name);
  if (health == LayoutHealth::kDegraded)
    fmt::print("  {}: degraded, a member is missing or cut short; every byte reads from the others\n", name);
}

// The image's format, the other files it reads and what its acquisition stored.
void PrintImage(const ImageInfo& image) {
  std::string format = ImageFormatText(image.format);
  // The variant is optional and is put in brackets after the format; the files, damage and
  // acquisition lines are likewise left out when there is nothing to show.
  if (!image.variant.empty()) format += " (" + image.variant + ")";
  fmt::print("  Format: {}\n", format);
  if (!image.files.empty()) {
    std::string names;
    for (const std::string& f : image.files) names += (names.empty() ? "" : ", ") + f;
    fmt::print("  {}: {}\n", ImageFilesCaption(image.format), names);
  }
  if (!image.damage.empty()) fmt::print("  Damage: {}\n", image.damage);
  for (const ImageInfo::Value& v : image.acquisition) fmt::print("  {}: {}\n", v.label, v.value);
}

// mapColumns: the width of the terminal that stdout is, 0 when it is none.
void PrintDisk(std::size_t index, const DiskInfo& disk, Session& session, int mapColumns) {
  std::string line = fmt::format("Disk {}: {} ({})", index, DiskIdentity(disk), KindText(disk));
  if (!disk.devicePath.empty()) line += "  " + disk.devicePath;
  line += fmt::format("  {}, {}-byte sectors", SizeText(disk.sizeBytes), disk.sectorSize);
  if (disk.kind == disk_kind::kLvmGroup) line += "  LVM";
  fmt::print("{}\n", line);
  // The map takes the disk's length in units of SECTOR_SIZE, not in the disk.sectorSize printed on
  // the line above. The sizes in the table are computed in the same unit.
  if (mapColumns > 0)
    for (const std::string& map : DiskMapLines(disk, disk.sizeBytes / SECTOR_SIZE, mapColumns, TerminalColours()))
      fmt::print("{}\n", map);
  // Comes before the early return below, so a group without a single volume still names its
  // missing members.
  for (const GroupMember* m : MissingMembers(session.Disks(), disk)) fmt::print("{}\n", MissingText(disk, *m));
  if (IsImage(disk)) PrintImage(disk.image);
  if (disk.partitions.empty() && disk.logicalVolumes.empty()) {
    fmt::print("  (no partitions)\n");
    return;
  }
  Table table({"#", "Name", "FS", "Label", "Start", "Sectors", "Size", "Mount"});
  // The numbering runs on from the partitions into the logical volumes: after partitions 0 and 1
  // the first logical volume is 2. In the JSON only partitions carry an index.
  std::size_t entry = 0;
  for (const PartitionInfo& p : disk.partitions) {
    table.Add({std::to_string(entry++), p.name, PartitionFsText(p), p.label, std::to_string(p.startSector),
               std::to_string(p.sectorCount), SizeText(p.sectorCount * SECTOR_SIZE), p.driveLetter});
  }
  for (const LvmLogicalVolume& lv : disk.logicalVolumes) {
    // Start and Mount are filled with empty text, which keeps the later cells under their headers.
    table.Add({std::to_string(entry++), lv.name, lv.fsMarker, lv.label, "", std::to_string(lv.sizeSectors),
               SizeText(lv.sizeSectors * SECTOR_SIZE), ""});
  }
  table.Print();
  // The health lines wait until the table is printed, so they do not break up its rows.
  for (const PartitionInfo& p : disk.partitions) PrintMembers(p.name, Members(session, disk, &p, nullptr));
  for (const LvmLogicalVolume& lv : disk.logicalVolumes) PrintMembers(lv.name, Members(session, disk, nullptr, &lv));
}

// One stderr line when the volume reaches past the end of what holds it (its holder), and one
// when more than one file system's probe matched it.
template <typename Volume>
void WarnOfVolume(const Volume& v, uint64_t sectors, const std::string& where, const char* holder, Messages& messages) {
  // PartitionInfo and LvmLogicalVolume share the field names used here but not the one for their
  // size, so the caller passes that as sectors. It is what can be read: 1000 claimed against 900
  // gives a warning, an equal count does not.
  if (v.claimedSectors > sectors)
    messages.Show(MessageKind::kWarning, "",
                  fmt::format("{} on {} reaches past the end of its {}: {} sectors claimed, {} readable", v.name, where,
                              holder, v.claimedSectors, sectors));
  if (v.alsoMatched.empty()) return;
  std::string others;
  for (const FsKind kind : v.alsoMatched) others += (others.empty() ? "" : ", ") + std::string(FsKindText(kind));
  messages.Show(MessageKind::kWarning, "",
                fmt::format("{} on {} is taken for {} but looks like {} too", v.name, where, v.fsMarker, others));
}

void WarnOfVolumes(const DiskList& disks, Messages& messages) {
  for (const DiskInfo& disk : disks) {
    // Falls back to the disk's identity when it has no device path, so a warning still says where
    // the volume is.
    const std::string where = disk.devicePath.empty() ? DiskIdentity(disk) : disk.devicePath;
    // A dynamic group's partitions are its volumes, held by their members.
    const char* holder = disk.kind == disk_kind::kLdmGroup ? "volume" : "device";
    for (const PartitionInfo& p : disk.partitions) WarnOfVolume(p, p.sectorCount, where, holder, messages);
    for (const LvmLogicalVolume& lv : disk.logicalVolumes) WarnOfVolume(lv, lv.sizeSectors, where, "volume", messages);
  }
}

// Loads the set, warns about its volumes, then prints it as JSON or text. A non-zero status from
// Load becomes the exit status and nothing is listed.
int RunDisks(const CliContext& context) {
  // Declared before the session, which is given a reference to it, so that it is destroyed after
  // the session.
  StderrMessages messages;
  Session session(context, messages);
  if (const int status = session.Load()) return status;
  WarnOfVolumes(session.Disks(), messages);
  std::size_t index = 0;
  // An empty set gives an empty "disks" array here. The text form prints a hint instead, and both
  // exit with kExitOk.
  if (context.json) {
    Json disks = Json::array();
    for (const DiskInfo& disk : session.Disks()) disks.push_back(DiskJson(index++, disk, session));
    PrintJson({{"disks", std::move(disks)}});
    return kExitOk;
  }
  if (session.Disks().empty())
    fmt::print("no disks: add an image with -i FILE or the machine's disks with --devices\n");
  // When stdout is a pipe or a file the width is 0, and PrintDisk then leaves the map out.
  const int mapColumns = ::isatty(STDOUT_FILENO) == 1 ? TerminalColumns(STDOUT_FILENO) : 0;
  for (const DiskInfo& disk : session.Disks()) {
    if (index > 0) fmt::print("\n");
    PrintDisk(index++, disk, session, mapColumns);
  }
  return kExitOk;
}

}  // namespace

void AddDisksCommand(CLI::App& app, CliContext& context) {
  CLI::App* cmd = app.add_subcommand(
      "disks", "List every disk of the set with its partitions and volumes, LVM2 and dynamic-disk groups");
  // Parsing only stores the action, which runs later. Both lambdas hold context by reference, so
  // it must outlive the parse and the run.
  cmd->callback([&context] { context.action = [&context] { return RunDisks(context); }; });
}

}  // namespace vellumar::cli
