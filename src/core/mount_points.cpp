/*
 * Gives partitions the mount points of the file systems on them. Mount lines are parsed into
 * entries, each entry is resolved through sysfs to a disk name and start sector, and that pair is
 * matched against the disk list. The list must therefore already hold its disks and partitions
 * when mount points are attached.
 */
#include "core/mount_points.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "core/sysfs_disks.h"

namespace vellumar {
namespace fs = std::filesystem;
namespace {

// mountinfo writes space, tab, newline and backslash in names as \ooo.
std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      const auto oct = [](char c) { return c >= '0' && c <= '7'; };
      if (oct(s[i + 1]) && oct(s[i + 2]) && oct(s[i + 3])) {
        // The three digits are 2, 3 and 3 bits wide: \040 is 0, 4, 0, which gives 32, a space.
        out += static_cast<char>((s[i + 1] - '0') << 6 | (s[i + 2] - '0') << 3 | (s[i + 3] - '0'));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// The whole text must be one unsigned decimal number: empty text, trailing characters such as "8x"
// and values beyond 64 bits all fail.
bool ParseNumber(std::string_view s, uint64_t& value) {
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

std::optional<std::string> FirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  return line;
}

// A sysfs block folder: a partition (has "partition" and "start") or a whole disk.
std::optional<MountedExtent> ExtentOfBlockFolder(const fs::path& folder) {
  std::error_code ec;
  // The sysfs entries are links. Only the resolved path has the disk's folder as the parent of the
  // partition's, as in sda/sda1, which the disk name below relies on.
  const fs::path real = fs::canonical(folder, ec);
  if (ec || !fs::is_directory(real, ec)) return std::nullopt;
  MountedExtent extent;
  if (fs::exists(real / "partition", ec)) {
    uint64_t start = 0;
    const auto text = FirstLine(real / "start");
    if (!text || !ParseNumber(*text, start)) return std::nullopt;
    extent.diskName = real.parent_path().filename().string();
    extent.startSector = start;
  } else {
    extent.diskName = real.filename().string();
  }
  return extent;
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    // id parent major:minor root mount-point options [optional fields] - type source options
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string word; fields >> word;) f.push_back(word);
    if (f.size() < 7) continue;
    const auto colon = f[2].find(':');
    uint64_t major = 0, minor = 0;
    if (colon == std::string::npos || !ParseNumber(std::string_view(f[2]).substr(0, colon), major) ||
        !ParseNumber(std::string_view(f[2]).substr(colon + 1), minor) || major > UINT32_MAX || minor > UINT32_MAX)
      continue;
    MountEntry m;
    m.major = static_cast<uint32_t>(major);
    m.minor = static_cast<uint32_t>(minor);
    // Names are decoded only after the line is split, since a decoded space would break a mount
    // point into two fields.
    m.root = Unescape(f[3]);
    m.mountPoint = Unescape(f[4]);
    // Optional fields vary in number, so the source is found from the "-" mark: in "36 35 8:1 /
    // /mnt rw - ext4 /dev/sda1 rw" the mark is field 6 and the source field 8. Without a mark the
    // entry is kept with an empty source.
    for (std::size_t i = 6; i + 2 < f.size(); ++i)
      if (f[i] == "-") {
        m.source = Unescape(f[i + 2]);
        break;
      }
    mounts.push_back(std::move(m));
  }
  return mounts;
}

std::optional<MountedExtent> ResolveMountedDevice(const std::string& sysRoot, const MountEntry& mount) {
  const fs::path sys(sysRoot);
  if (auto extent = ExtentOfBlockFolder(sys / "dev" / "block" /
                                        (std::to_string(mount.major) + ":" + std::to_string(mount.minor))))
    return extent;
  if (mount.source.rfind("/dev/", 0) != 0) return std::nullopt;
  std::string name = mount.source.substr(5);
  // sysfs writes a slash in a device name as "!", so /dev/cciss/c0d0 is looked up as cciss!c0d0.
  for (char& c : name)
    if (c == '/') c = '!';
  // A name of ".." would lead out of the class/block folder, so names containing it are refused.
  if (name.empty() || name.find("..") != std::string::npos) return std::nullopt;
  return ExtentOfBlockFolder(sys / "class" / "block" / name);
}

void AttachMountPoints(DiskList& list, const std::vector<MountEntry>& mounts, const std::string& sysRoot,
                       const std::string& devRoot) {
  std::set<std::pair<std::string, uint64_t>> named;
  for (const MountEntry& mount : mounts) {
    if (mount.root != "/") continue;
    const auto extent = ResolveMountedDevice(sysRoot, mount);
    // Sub-folder mounts were passed over above and do not use up a device's single naming; a
    // whole-file-system mount listed later can still name it.
    if (!extent || !named.insert({extent->diskName, extent->startSector}).second) continue;
    const std::string path = devRoot + "/" + DevNameOfSysfsName(extent->diskName);
    DiskInfo* disk = list.Find([&](const DiskInfo& d) { return d.kind == disk_kind::kDisk && d.devicePath == path; });
    if (!disk) continue;
    // A disk mounted as a whole has start sector 0, so it names a partition only if one is
    // recorded as starting there.
    for (PartitionInfo& p : disk->partitions)
      if (p.startSector == extent->startSector) p.driveLetter = mount.mountPoint;
  }
}

}  // namespace vellumar
