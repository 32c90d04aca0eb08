/*
 * Fills the disk list from the machine's disks or from one image file, and can analyse a listed
 * disk anew. For each source it opens the device, collects identity and size, lets the caller's
 * analysis hook examine it and then appends the entry. Work that needs the whole list, such as
 * mount points and logical volumes, comes after that. Both hooks are optional.
 */
#include "core/disk_discovery.h"

#include <fcntl.h>
#include <linux/hdreg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/ata_identify.h"
#include "core/disk_identity_text.h"
#include "core/image_device.h"
#include "core/mount_points.h"
#include "core/sysfs_disks.h"

namespace vellumar {
namespace {

// A descriptor for the device queries (SG_IO, HDIO_GETGEO), closed on scope exit.
class QueryHandle {
 public:
  // O_NONBLOCK keeps the open from waiting on a drive that has no medium. The descriptor may be
  // negative, which users of fd() must check.
  explicit QueryHandle(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~QueryHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  QueryHandle(const QueryHandle&) = delete;
  QueryHandle& operator=(const QueryHandle&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Heads and sectors per track from HDIO_GETGEO. Its cylinder field has 16 bits, so the
// cylinder count is worked out from the size instead.
bool QueryGeometry(int fd, DiskInfo& disk, std::string& error) {
  hd_geometry geo{};
  if (fd < 0 || ::ioctl(fd, HDIO_GETGEO, &geo) != 0) {
    // errno belongs to the ioctl; without a descriptor the ioctl never ran, so EBADF stands in.
    error = std::strerror(fd < 0 ? EBADF : errno);
    return false;
  }
  disk.tracksPerCylinder = geo.heads;
  disk.sectorsPerTrack = geo.sectors;
  const uint64_t perCylinder = uint64_t{geo.heads} * geo.sectors;
  // With 255 heads and 63 sectors a cylinder has 16065 sectors, so 1,000,000 sectors give 62
  // cylinders, the remainder dropped. A zero geometry would divide by zero, so the driver's own
  // count is used then.
  disk.cylinders = perCylinder ? static_cast<uint32_t>(disk.sizeBytes / SECTOR_SIZE / perCylinder) : geo.cylinders;
  return true;
}

// Reads until the stream ends instead of asking for a size, since files under /proc report 0. A
// file that cannot be opened gives an empty string.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void FinishOperation(DiskList& list, const DiskAnalysis& analysis) {
  if (analysis.identifyLogicalVolumes) analysis.identifyLogicalVolumes(list);
}

}  // namespace

void EnumerateDisks(DiskList& list, Messages& messages, const DiskAnalysis& analysis, const DiscoveryRoots& roots,
                    std::vector<std::string>* unopened) {
  const std::vector<std::string> names = ListSysfsDisks(roots.sys);
  for (std::size_t index = 0; index < names.size(); ++index) {
    const std::string path = roots.dev + "/" + DevNameOfSysfsName(names[index]);
    OpenResult open = OpenReadOnly(path);
    if (!open.device) {  // no medium, no permission: not listed, as nothing can be read
      if (unopened) unopened->push_back(path + ": " + open.error);
      continue;
    }
    std::string error;
    const auto identity = ReadSysfsIdentity(roots.sys, names[index], error);
    if (!identity) {
      messages.Show(MessageKind::kInformation, "Error", error);
      continue;
    }
    DiskInfo disk;
    disk.devicePath = path;
    // The number is the position among the sysfs names, so skipped disks leave gaps: if the second
    // of three does not open, the others are "0" and "2".
    disk.diskNumber = std::to_string(index);
    disk.vendorId = identity->vendor;
    disk.productId = identity->product;
    disk.productRevision = identity->revision;
    disk.serialNumber = identity->serial;
    disk.sizeBytes = open.device->Size();
    disk.fixedMedia = identity->removable ? 0 : 1;
    // A second descriptor on the same path, because the BlockDevice interface does not expose its
    // own.
    const QueryHandle query(path);
    // The drive itself is asked only when sysfs had no serial; if it does not answer, the serial
    // stays empty.
    if (disk.serialNumber.empty() && query.fd() >= 0) {
      const auto block =
          AtaIdentify(query.fd(), identity->packetDevice ? kAtaIdentifyPacketDevice : kAtaIdentifyDevice);
      if (block) disk.serialNumber = SerialFromIdentify(ByteView(*block));
    }
    // Runs before the geometry query, so the hook must not count on the geometry fields.
    if (analysis.analyseDisk) analysis.analyseDisk(*open.device, disk, list);
    // A disk without geometry is reported but still listed.
    if (!QueryGeometry(query.fd(), disk, error)) messages.Show(MessageKind::kError, "Error", error);
    list.Append(disk);
  }
  // Needs the finished list, so it follows the loop.
  AttachMountPoints(list, ParseMountInfo(ReadWholeFile(roots.mountInfo)), roots.sys, roots.dev);
  FinishOperation(list, analysis);
}

bool OpenImageFile(const std::string& path, DiskList& list, Messages& messages, const DiskAnalysis& analysis,
                   std::string* systemError) {
  ImageOpenResult open = OpenImage(path);
  if (!open.device) {
    if (systemError) *systemError = open.error;
    messages.Show(MessageKind::kError, "error", ImageOpenFailedText(path, open.error));
    return false;
  }
  DiskInfo disk;
  disk.devicePath = path;
  const auto slash = path.find_last_of('/');
  // An image has no vendor, so the file name takes that place: "/data/disk.img" shows as
  // "disk.img".
  disk.vendorId = slash == std::string::npos ? path : path.substr(slash + 1);
  disk.sizeBytes = open.device->Size();
  disk.image = std::move(open.info);
  if (analysis.analyseDisk) analysis.analyseDisk(*open.device, disk, list);
  // An image has no drive to ask, so a fixed geometry of 255 heads and 63 sectors is used:
  // 1,000,000 sectors give 62 cylinders.
  disk.cylinders = static_cast<uint32_t>(disk.sizeBytes / SECTOR_SIZE / 255 / 63);
  disk.tracksPerCylinder = 255;
  disk.sectorsPerTrack = 63;
  list.Append(disk);
  FinishOperation(list, analysis);
  return true;
}

void AnalyseAgain(DiskInfo& disk, const BlockDevice& device, DiskList& list, const DiskAnalysis& analysis) {
  // Starts from an empty entry and copies just what describes the device, so results of the
  // earlier analysis do not mix with the new ones. A new DiskInfo field that the analysis does not
  // fill must be copied here too, or it is lost.
  DiskInfo fresh;
  fresh.serialNumber = disk.serialNumber;
  fresh.devicePath = disk.devicePath;
  fresh.diskNumber = disk.diskNumber;
  fresh.productId = disk.productId;
  fresh.vendorId = disk.vendorId;
  fresh.productRevision = disk.productRevision;
  fresh.sizeBytes = disk.sizeBytes;
  fresh.cylinders = disk.cylinders;
  fresh.tracksPerCylinder = disk.tracksPerCylinder;
  fresh.sectorsPerTrack = disk.sectorsPerTrack;
  fresh.fixedMedia = disk.fixedMedia;
  fresh.sectorSize = disk.sectorSize;
  fresh.image = disk.image;
  if (analysis.analyseDisk) analysis.analyseDisk(device, fresh, list);
  // disk keeps its old contents until the analysis has returned. The logical volume pass comes
  // after the replacement, so it meets the new results if disk is an entry of list.
  disk = std::move(fresh);
  FinishOperation(list, analysis);
}

}  // namespace vellumar
