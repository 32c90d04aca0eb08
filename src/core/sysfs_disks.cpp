#include "core/sysfs_disks.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <system_error>

#include "core/disk_identity_text.h"
#include "core/text.h"

namespace vellumar {
namespace fs = std::filesystem;
namespace {

// The first line of a sysfs attribute, or nullopt when it cannot be read.
std::optional<std::string> ReadAttribute(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  const auto eol = text.find('\n');
  if (eol != std::string::npos) text.resize(eol);
  return text;
}

// The first of several attribute names that exists in folder, decoded.
std::string FirstAttribute(const fs::path& folder, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (auto value = ReadAttribute(folder / name)) return DecodeIdentityString(*value);
  return {};
}

// Unit serial number VPD page (0x80): 4-byte header, the page length in bytes 2-3, then text.
std::string SerialFromVpdPage(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (page.size() < 4 || static_cast<unsigned char>(page[1]) != 0x80) return {};
  const std::size_t length = static_cast<unsigned char>(page[2]) << 8 | static_cast<unsigned char>(page[3]);
  return DecodeIdentityString(page.substr(4, std::min(length, page.size() - 4)));
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Splits a name into runs of digits and of other characters.
std::vector<std::string> Runs(const std::string& s) {
  std::vector<std::string> runs;
  for (const char c : s) {
    const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
    if (runs.empty() || (std::isdigit(static_cast<unsigned char>(runs.back()[0])) != 0) != digit) runs.emplace_back();
    runs.back() += c;
  }
  return runs;
}

}  // namespace

bool IsPhysicalDiskName(const std::string& name) {
  if (StartsWith(name, "mmcblk")) {
    // mmcblk0boot0, mmcblk0rpmb: hardware boot and replay-protected areas, not the user area.
    return name.find("boot") == std::string::npos && name.find("rpmb") == std::string::npos;
  }
  return StartsWith(name, "sd") || StartsWith(name, "nvme") || StartsWith(name, "vd") || StartsWith(name, "hd");
}

namespace {

constexpr const char* kFamilies[] = {"hd", "mmcblk", "nvme", "sd", "vd"};

std::size_t FamilyLength(const std::string& name) {
  for (const char* f : kFamilies)
    if (StartsWith(name, f)) return std::strlen(f);
  return 0;
}

// Digit runs compare as numbers; letter runs by length first (sdz before sdaa), then as text.
bool NaturalLess(const std::string& a, const std::string& b) {
  const auto ra = Runs(a), rb = Runs(b);
  for (std::size_t i = 0; i < ra.size() && i < rb.size(); ++i) {
    const std::string& x = ra[i];
    const std::string& y = rb[i];
    if (x == y) continue;
    const bool xd = std::isdigit(static_cast<unsigned char>(x[0])) != 0;
    const bool yd = std::isdigit(static_cast<unsigned char>(y[0])) != 0;
    if (xd != yd) return xd;
    if (xd) {
      const std::string xs = x.substr(std::min(x.find_first_not_of('0'), x.size() - 1));
      const std::string ys = y.substr(std::min(y.find_first_not_of('0'), y.size() - 1));
      if (xs.size() != ys.size()) return xs.size() < ys.size();
      if (xs != ys) return xs < ys;
      return x < y;
    }
    if (x.size() != y.size()) return x.size() < y.size();
    return x < y;
  }
  return ra.size() < rb.size();
}

}  // namespace

// The family prefix first (hd, mmcblk, nvme, sd, vd), then the rest in natural order.
bool DiskNameLess(const std::string& a, const std::string& b) {
  const std::string fa = a.substr(0, FamilyLength(a)), fb = b.substr(0, FamilyLength(b));
  if (fa != fb) return fa < fb;
  return NaturalLess(a.substr(fa.size()), b.substr(fb.size()));
}

std::vector<std::string> ListSysfsDisks(const std::string& sysRoot) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(sysRoot) / "block", ec)) {
    const std::string name = entry.path().filename().string();
    if (!IsPhysicalDiskName(name)) continue;
    // Paths of a multipath NVMe namespace (nvme0c0n1) are hidden behind the namespace itself.
    if (ReadAttribute(entry.path() / "hidden").value_or("0") == "1") continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end(), DiskNameLess);
  return names;
}

std::optional<SysfsIdentity> ReadSysfsIdentity(const std::string& sysRoot, const std::string& name,
                                               std::string& error) {
  const fs::path block = fs::path(sysRoot) / "block" / name;
  const fs::path device = block / "device";
  std::error_code ec;
  if (!fs::is_directory(device, ec)) {
    error = std::strerror(ec ? ec.value() : ENOENT);
    return std::nullopt;
  }
  SysfsIdentity id;
  // SCSI and ATA disks: vendor, model, rev. NVMe controllers: model, firmware_rev, serial.
  // eMMC and SD cards: name, fwrev, serial. virtio disks: serial beside the block entry.
  id.vendor = FirstAttribute(device, {"vendor"});
  id.product = FirstAttribute(device, {"model", "name"});
  id.revision = FirstAttribute(device, {"rev", "firmware_rev", "fwrev"});
  id.serial = FirstAttribute(device, {"serial"});
  if (id.serial.empty()) id.serial = FirstAttribute(block, {"serial"});
  if (id.serial.empty()) id.serial = SerialFromVpdPage(device / "vpd_pg80");
  id.removable = ReadAttribute(block / "removable").value_or("0") == "1";
  id.packetDevice = ReadAttribute(device / "type").value_or("") == "5";
  return id;
}

std::string DevNameOfSysfsName(const std::string& name) {
  std::string dev = name;
  std::replace(dev.begin(), dev.end(), '!', '/');
  return dev;
}

}  // namespace vellumar
