/*
 * Gives files, block devices and memory images the same positional reads, and adds helpers that
 * fill what a read leaves out with zeros. Opening a path measures it once through its descriptor,
 * and the device object then owns that descriptor and keeps the measured size as its limit for
 * reads. System calls are repeated after an interruption or a partial transfer.
 */
#include "core/block_device.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vellumar {
namespace {

// Owns the descriptor and closes it once, which is why it cannot be copied. It keeps no file
// position, so reads from several threads do not disturb each other.
class FileDevice : public WritableDevice {
 public:
  FileDevice(int fd, uint64_t size, std::string path) : fd_(fd), size_(size), path_(std::move(path)) {}
  ~FileDevice() override { ::close(fd_); }
  FileDevice(const FileDevice&) = delete;
  FileDevice& operator=(const FileDevice&) = delete;

  int64_t ReadAt(uint64_t offset, std::span<std::byte> out) const override {
    if (offset >= size_) return 0;
    // Subtracting from the size avoids the overflow that offset + length could have: with size
    // 1000 and offset 900, a request for 500 is cut to 100.
    const uint64_t want = std::min<uint64_t>(out.size(), size_ - offset);
    uint64_t done = 0;
    while (done < want) {
      const ssize_t n = ::pread(fd_, out.data() + done, want - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        // Bytes already read win over the error; a caller that goes on from the short count meets
        // the error itself, as -1.
        return done > 0 ? static_cast<int64_t>(done) : -1;
      }
      // The file ended before the measured size, for instance because it was truncated after the
      // open.
      if (n == 0) break;
      done += static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(done);
  }

  // Not limited by the measured size, unlike reads. On false, a leading part of the data may
  // already have been written.
  bool WriteAt(uint64_t offset, std::span<const std::byte> data) override {
    uint64_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      // Without this a write that makes no progress would loop forever.
      if (n == 0) return false;
      done += static_cast<uint64_t>(n);
    }
    return true;
  }

  uint64_t Size() const override { return size_; }
  const std::string& Path() const override { return path_; }
  // Reads the range through the page cache, in order, and drops the bytes: the kernel's
  // read-ahead then streams it ahead of the reads that follow, which POSIX_FADV_WILLNEED,
  // a queue of large read-ahead requests, was measured to do at half the speed. Ends at the
  // first error, which the later reads meet and report.
  void WillRead(uint64_t offset, uint64_t length) const override {
    constexpr std::size_t kChunk = 256 << 10;  // stays in the processor's cache
    // One buffer per thread, kept between calls, so concurrent calls do not share it and later
    // ones allocate nothing.
    thread_local std::vector<std::byte> scratch(kChunk);
    // Cut to the device without computing offset + length first; an offset at or past the end
    // gives an empty range.
    const uint64_t end = offset < size_ ? offset + std::min(length, size_ - offset) : offset;
    for (uint64_t at = offset; at < end;) {
      const ssize_t n = ::pread(fd_, scratch.data(), std::min<uint64_t>(kChunk, end - at), static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      at += static_cast<uint64_t>(n);
    }
  }

 private:
  int fd_;
  uint64_t size_;
  std::string path_;
};

// Opens path with flags and measures it; fd < 0 and error set on failure.
int OpenMeasured(const std::string& path, int flags, uint64_t& size, std::string& error) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  // fstat reports no useful st_size for a block device, so the driver is asked for its size in
  // bytes.
  if (S_ISBLK(st.st_mode)) {
    uint64_t bytes = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) {
      error = std::strerror(errno);
      ::close(fd);
      return -1;
    }
    size = bytes;
  } else if (S_ISREG(st.st_mode)) {
    size = static_cast<uint64_t>(st.st_size);
  } else {
    error = "not a regular file or block device";
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

OpenResult OpenReadOnly(const std::string& path) {
  OpenResult result;
  uint64_t size = 0;
  const int fd = OpenMeasured(path, O_RDONLY, size, result.error);
  if (fd >= 0) result.device = std::make_unique<FileDevice>(fd, size, path);
  return result;
}

OpenWritableResult OpenForWriting(const std::string& path) {
  OpenWritableResult result;
  uint64_t size = 0;
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so a write
  // needs the real device or file name.
  const int fd = OpenMeasured(path, O_RDWR | O_NOFOLLOW, size, result.error);
  if (fd >= 0) result.device = std::make_unique<FileDevice>(fd, size, path);
  return result;
}

MemoryDevice::MemoryDevice(std::vector<std::byte> bytes, std::string path)
    : bytes_(std::move(bytes)), path_(std::move(path)) {}

int64_t MemoryDevice::ReadAt(uint64_t offset, std::span<std::byte> out) const {
  if (offset >= bytes_.size()) return 0;
  const uint64_t n = std::min<uint64_t>(out.size(), bytes_.size() - offset);
  std::memcpy(out.data(), bytes_.data() + offset, n);
  return static_cast<int64_t>(n);
}

uint64_t ReadFully(const BlockDevice& device, uint64_t offset, std::span<std::byte> out) {
  const int64_t n = device.ReadAt(offset, out);
  // An error (-1) counts as 0 bytes, so out is then zeroed whole. If 512 of 4096 bytes arrive, the
  // other 3584 are zeroed.
  const uint64_t got = n > 0 ? static_cast<uint64_t>(n) : 0;
  if (got < out.size()) std::memset(out.data() + got, 0, out.size() - got);
  return got;
}

// The count is dropped here: a failed read and a range of zeros look the same. Call ReadFully
// where the difference matters.
std::vector<std::byte> ReadBytes(const BlockDevice& device, uint64_t offset, std::size_t length) {
  std::vector<std::byte> buf(length);
  ReadFully(device, offset, buf);
  return buf;
}

}  // namespace vellumar
