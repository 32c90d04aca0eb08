// Physical disks as Linux lists them in sysfs (/sys/block) and the identity attributes of
// each. The functions take the sysfs root so that tests can run them on a fake tree.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vellumar {

// Names under <sysRoot>/block that are real disks (sd, nvme, vd, mmcblk, hd), in discovery
// order: by family, then in natural order of the names (sdz before sdaa, nvme2n1 before
// nvme10n1). Loop, ram,
// zram and device-mapper devices, hidden multipath paths and the boot areas of eMMC
// devices are left out.
std::vector<std::string> ListSysfsDisks(const std::string& sysRoot);

// True when a sysfs block name belongs to one of the real disk families.
bool IsPhysicalDiskName(const std::string& name);

// True when a orders before b in discovery order.
bool DiskNameLess(const std::string& a, const std::string& b);

struct SysfsIdentity {
  std::string vendor;
  std::string product;
  std::string revision;
  std::string serial;  // empty when sysfs does not have it
  bool removable = false;
  bool packetDevice = false;  // SCSI peripheral type 5 (CD/DVD): ATAPI identify applies
};

// Reads the identity of <sysRoot>/block/<name>. nullopt with the system's text in error
// when the disk's device folder cannot be read. Missing attributes stay empty.
std::optional<SysfsIdentity> ReadSysfsIdentity(const std::string& sysRoot, const std::string& name, std::string& error);

// The /dev name of a sysfs block name ("cciss!c0d0" is /dev/cciss/c0d0).
std::string DevNameOfSysfsName(const std::string& name);

}  // namespace vellumar
