// Disk discovery: the machine's physical disks from sysfs and disk image files, each
// analysed and appended to the disk list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/block_device.h"
#include "core/disk_list.h"
#include "core/messages.h"

namespace vellumar {

// What the partition layer does with a disk. core does not depend on it, so the caller
// passes it in (partition/discover.h has the standard one).
struct DiskAnalysis {
  // Fills the disk's partitions; may append group records to the list.
  std::function<void(const BlockDevice&, DiskInfo&, DiskList&)> analyseDisk;
  // Runs after every disk of an operation was appended.
  std::function<void(DiskList&)> identifyLogicalVolumes;
};

// Where discovery looks; tests point these at a fake tree.
struct DiscoveryRoots {
  std::string sys = "/sys";
  std::string dev = "/dev";
  std::string mountInfo = "/proc/self/mountinfo";
};

// Appends one record per physical disk that can be opened (devicePath the /dev path,
// diskNumber the index in discovery order; a disk that cannot be opened is left out, and
// named in unopened as "PATH: the system's text" when given), attaches mount points to their partitions and
// identifies the logical volumes. Failed queries are reported with the title "Error" and the
// system's text; the disk is left out only when its identity cannot be read.
void EnumerateDisks(DiskList& list, Messages& messages, const DiskAnalysis& analysis, const DiscoveryRoots& roots = {},
                    std::vector<std::string>* unopened = nullptr);

// Opens an image file in any of the image formats (or a block device named by path),
// analyses it and appends it: image its format, vendorId the file name, 255 heads, 63
// sectors per track. False with a message naming the file and the system's (or the image
// library's) text when it cannot be opened; systemError (when given) receives that text.
bool OpenImageFile(const std::string& path, DiskList& list, Messages& messages, const DiskAnalysis& analysis,
                   std::string* systemError = nullptr);

// Analyses a listed disk or image again after its partition table was written: the record
// keeps its identity, size, geometry and image facts, and everything the analysis gives
// (partitions, group membership) is read anew from device. The caller makes sure that nothing
// holds a reference to the record's partitions, and that the disk is no group member.
void AnalyseAgain(DiskInfo& disk, const BlockDevice& device, DiskList& list, const DiskAnalysis& analysis);

// The message of an image that cannot be opened: the file and the system's reason.
inline MessageText ImageOpenFailedText(const std::string& path, const std::string& systemError) {
  return MessageText::Format("文件打开失败：%1（%2）", path, systemError);
}

}  // namespace vellumar
