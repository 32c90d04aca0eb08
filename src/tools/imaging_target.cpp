#include "tools/imaging_target.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/mount_points.h"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSysRoot = "/sys";

std::string FileKey(const struct stat& st) {
  return "file:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// The sysfs name of the whole disk that holds block device rdev ("sdb" for sdb2).
std::optional<std::string> WholeDiskName(dev_t rdev) {
  MountEntry entry;
  entry.major = major(rdev);
  entry.minor = minor(rdev);
  const auto extent = ResolveMountedDevice(kSysRoot, entry);
  if (!extent) return std::nullopt;
  return extent->diskName;
}

// What path stands for on this machine: the whole disk of a block device and, for a loop
// device, the file behind it; the inode of a file.
std::vector<std::string> StorageKeys(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  if (!S_ISBLK(st.st_mode)) return {FileKey(st)};
  const auto disk = WholeDiskName(st.st_rdev);
  if (!disk) return {"block:" + std::to_string(st.st_rdev)};
  std::vector<std::string> keys{"disk:" + *disk};
  std::ifstream backing(std::string(kSysRoot) + "/block/" + *disk + "/loop/backing_file");
  std::string file;
  struct stat fileSt {};
  if (std::getline(backing, file) && ::stat(file.c_str(), &fileSt) == 0) keys.push_back(FileKey(fileSt));
  return keys;
}

// A mount point of a file system on the disk, or "" when none is mounted.
std::string MountedOn(const std::string& disk) {
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream text;
  text << in.rdbuf();
  for (const MountEntry& mount : ParseMountInfo(text.str())) {
    const auto extent = ResolveMountedDevice(kSysRoot, mount);
    if (extent && extent->diskName == disk) return mount.mountPoint;
  }
  return {};
}

// True when a driver (device mapper, md) holds the disk or one of its partitions.
bool Held(const std::string& disk) {
  std::error_code ec;
  const fs::path folder = fs::path(kSysRoot) / "block" / disk;
  if (!fs::is_empty(folder / "holders", ec) && !ec) return true;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
    if (fs::exists(entry.path() / "partition", ec) && !fs::is_empty(entry.path() / "holders", ec) && !ec) return true;
  return false;
}

// Why disk (a sysfs name) is in use, "" when it is not.
std::string InUse(const std::string& disk) {
  if (const std::string mount = MountedOn(disk); !mount.empty()) return "a file system of it is mounted on " + mount;
  if (Held(disk)) return "it is in use by another driver (device mapper, md)";
  return {};
}

ImageTargetOpen Failure(std::string text) { return {nullptr, std::move(text)}; }

ImageTargetOpen OpenRegularFile(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Failure(path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Failure(path + ": not a regular file");
  }
  return {std::make_unique<ImageTarget>(fd, static_cast<uint64_t>(st.st_size), path), {}};
}

}  // namespace

ImageTarget::~ImageTarget() { ::close(fd_); }

bool ImageTarget::WriteAt(uint64_t offset, std::span<const std::byte> data) {
  uint64_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<uint64_t>(n);
  }
  return true;
}

bool ImageTarget::Sync() { return ::fdatasync(fd_) == 0; }

ImageTargetOpen CreateImageFile(const std::string& path) { return OpenRegularFile(path, O_CREAT | O_EXCL); }

ImageTargetOpen ReopenImageFile(const std::string& path) { return OpenRegularFile(path, 0); }

std::string RewriteRefusal(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
  if (S_ISBLK(st.st_mode)) {
    const auto disk = WholeDiskName(st.st_rdev);
    const std::string why = disk ? InUse(*disk) : std::string();
    return why.empty() ? why : path + ": " + why;
  }
  // An image file: every loop device whose backing file it is.
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(kSysRoot) / "block", ec)) {
    const std::string loop = entry.path().filename().string();
    if (!loop.starts_with("loop")) continue;
    const std::vector<std::string> keys = StorageKeys("/dev/" + loop);
    if (std::find(keys.begin(), keys.end(), FileKey(st)) == keys.end()) continue;
    if (const std::string why = InUse(loop); !why.empty()) return path + ": through /dev/" + loop + ", " + why;
  }
  return {};
}

ImageTargetOpen OpenTargetDisk(const std::string& path, const std::vector<std::string>& sourceDevices,
                               uint64_t bytesNeeded) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Failure(path + ": " + std::strerror(errno));
  if (!S_ISBLK(st.st_mode)) return Failure(path + ": not a block device");
  const std::vector<std::string> targetKeys = StorageKeys(path);
  for (const std::string& source : sourceDevices)
    for (const std::string& key : StorageKeys(source))
      if (std::find(targetKeys.begin(), targetKeys.end(), key) != targetKeys.end())
        return Failure(path + ": the target holds the source (" + source + ")");
  if (const auto disk = WholeDiskName(st.st_rdev)) {
    if (const std::string why = InUse(*disk); !why.empty()) return Failure(path + ": its disk: " + why);
  }
  // O_EXCL on a block device: refused while the kernel has it mounted or claimed, and keeps
  // it from being mounted until closed.
  const int fd = ::open(path.c_str(), O_WRONLY | O_EXCL | O_CLOEXEC);
  if (fd < 0) return Failure(path + ": " + std::strerror(errno));
  uint64_t size = 0;
  if (::ioctl(fd, BLKGETSIZE64, &size) != 0) {
    const int e = errno;
    ::close(fd);
    return Failure(path + ": " + std::strerror(e));
  }
  if (size < bytesNeeded) {
    ::close(fd);
    return Failure(path + ": the target has " + std::to_string(size) + " bytes, the copy needs " +
                   std::to_string(bytesNeeded));
  }
  return {std::make_unique<ImageTarget>(fd, size, path), {}};
}

}  // namespace vellumar
