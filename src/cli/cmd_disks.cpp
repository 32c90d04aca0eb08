// `disks`: every disk of the set with its partitions and volumes.
#include <fmt/core.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/session.h"
#include "cli/stderr_messages.h"
#include "core/fs_text.h"
#include "core/records.h"
#include "core/text.h"

namespace vellumar::cli {
namespace {

std::string KindText(const DiskInfo& disk) {
  switch (disk.kind) {
    case disk_kind::kLvmGroup: return "lvm-group";
    case disk_kind::kLdmGroup: return "ldm-group";
    default: return disk.diskNumber.empty() ? "image" : "disk";
  }
}

// A partition that is an LVM2 physical volume holds no file system of its own: "LVM", the
// text of its group.
std::string PartitionFsText(const PartitionInfo& p) { return p.pvUuid.empty() ? FileSystemText(p) : "LVM"; }

Json DiskJson(std::size_t index, const DiskInfo& disk) {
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
  }
  Json volumes = Json::array();
  for (const LvmLogicalVolume& lv : disk.logicalVolumes)
    volumes.push_back({{"name", lv.name}, {"fs", lv.fsMarker}, {"sizeSectors", lv.sizeSectors}});
  return {{"index", index},
          {"name", DiskIdentity(disk)},
          {"path", disk.devicePath},
          {"kind", KindText(disk)},
          {"sizeBytes", disk.sizeBytes},
          {"sectorSize", disk.sectorSize},
          {"partitions", std::move(partitions)},
          {"logicalVolumes", std::move(volumes)}};
}

// A plain table: columns as wide as their widest cell.
class Table {
 public:
  explicit Table(std::vector<std::string> header) { rows_.push_back(std::move(header)); }
  void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  void Print() const {
    std::vector<std::size_t> width(rows_.front().size(), 0);
    for (const auto& row : rows_)
      for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], Columns(row[c]));
    for (const auto& row : rows_) {
      std::string line = "  ";
      for (std::size_t c = 0; c < row.size(); ++c) {
        line += row[c];
        if (c + 1 < row.size()) line += std::string(width[c] - Columns(row[c]) + 2, ' ');
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      fmt::print("{}\n", line);
    }
  }

 private:
  // Terminal columns of UTF-8 text: continuation bytes take none, wide characters two.
  static std::size_t Columns(const std::string& s) {
    std::size_t n = 0;
    for (const char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      if (c < 0x80) n += 1;
      else if (c >= 0xE0) n += 2;
      else if (c >= 0xC0) n += 1;
    }
    return n;
  }
  std::vector<std::vector<std::string>> rows_;
};

void PrintDisk(std::size_t index, const DiskInfo& disk) {
  std::string line = fmt::format("Disk {}: {} ({})", index, DiskIdentity(disk), KindText(disk));
  if (!disk.devicePath.empty()) line += "  " + disk.devicePath;
  line += fmt::format("  {}, {}-byte sectors", SizeText(disk.sizeBytes), disk.sectorSize);
  if (disk.kind == disk_kind::kLvmGroup) line += "  LVM";
  fmt::print("{}\n", line);
  if (disk.partitions.empty() && disk.logicalVolumes.empty()) {
    fmt::print("  (no partitions)\n");
    return;
  }
  Table table({"#", "Name", "FS", "Label", "Start", "Sectors", "Size", "Mount"});
  std::size_t entry = 0;
  for (const PartitionInfo& p : disk.partitions) {
    table.Add({std::to_string(entry++), p.name, PartitionFsText(p), p.label, std::to_string(p.startSector),
               std::to_string(p.sectorCount), SizeText(p.sectorCount * SECTOR_SIZE), p.driveLetter});
  }
  for (const LvmLogicalVolume& lv : disk.logicalVolumes) {
    table.Add({std::to_string(entry++), lv.name, lv.fsMarker, "", "", std::to_string(lv.sizeSectors),
               SizeText(lv.sizeSectors * SECTOR_SIZE), ""});
  }
  table.Print();
}

int RunDisks(const CliContext& context) {
  StderrMessages messages;
  Session session(context, messages);
  if (const int status = session.Load()) return status;
  std::size_t index = 0;
  if (context.json) {
    Json disks = Json::array();
    for (const DiskInfo& disk : session.Disks()) disks.push_back(DiskJson(index++, disk));
    PrintJson({{"disks", std::move(disks)}});
    return kExitOk;
  }
  if (session.Disks().empty()) fmt::print("no disks: add an image with -i FILE or the machine's disks with --devices\n");
  for (const DiskInfo& disk : session.Disks()) {
    if (index > 0) fmt::print("\n");
    PrintDisk(index++, disk);
  }
  return kExitOk;
}

}  // namespace

void AddDisksCommand(CLI::App& app, CliContext& context) {
  CLI::App* cmd = app.add_subcommand(
      "disks", "List every disk of the set with its partitions and volumes, LVM2 and dynamic-disk groups");
  cmd->callback([&context] { context.action = [&context] { return RunDisks(context); }; });
}

}  // namespace vellumar::cli
