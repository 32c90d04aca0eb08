/*
 * Reads a byte range of a block device with O_DIRECT, past the page cache. Open accepts only block
 * devices and clips the range to the device's size. Read takes any offset and length, widens them
 * to whole device blocks, reads those into an aligned buffer and copies out the part asked for.
 */
#include "tools/imaging_direct_view.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vellumar {

std::unique_ptr<DirectRangeView> DirectRangeView::Open(const std::string& path, uint64_t startByte,
                                                       uint64_t lengthBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  uint64_t size = 0;
  int blockBytes = 0;
  if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode) || ::ioctl(fd, BLKGETSIZE64, &size) != 0 ||
      ::ioctl(fd, BLKSSZGET, &blockBytes) != 0 || blockBytes <= 0 || startByte > size) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<DirectRangeView>(
      new DirectRangeView(fd, startByte, std::min(lengthBytes, size - startByte), static_cast<uint64_t>(blockBytes)));
}

DirectRangeView::~DirectRangeView() { ::close(fd_); }

ReadOutcome DirectRangeView::Read(uint64_t offset, std::span<std::byte> out) const {
  ReadOutcome outcome;
  // Whatever is not read below stays zero in the caller's buffer.
  std::fill(out.begin(), out.end(), std::byte{0});
  if (offset >= length_) return outcome;
  const uint64_t want = std::min<uint64_t>(out.size(), length_ - offset);
  // The aligned stretch of the device around the bytes asked for, read into an aligned buffer.
  const uint64_t first = (start_ + offset) / blockBytes_ * blockBytes_;
  // With 512-byte blocks, start_ 0, offset 1000 and 100 bytes wanted, first is 512 and end is
  // 1536: 1024 bytes are read and skip is 488.
  const uint64_t end = (start_ + offset + want + blockBytes_ - 1) / blockBytes_ * blockBytes_;
  const std::size_t length = static_cast<std::size_t>(end - first);
  // Direct reads need aligned memory; aligned_alloc also wants its size rounded up to the
  // alignment.
  const std::size_t alignment = std::max<std::size_t>(blockBytes_, 4096);
  std::unique_ptr<std::byte, decltype(&std::free)> buffer(
      static_cast<std::byte*>(std::aligned_alloc(alignment, (length + alignment - 1) / alignment * alignment)),
      &std::free);
  if (!buffer) {
    outcome.ok = false;
    return outcome;
  }
  uint64_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd_, buffer.get() + done, length - done, static_cast<off_t>(first + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  const uint64_t skip = start_ + offset - first;
  // After a short read only the bytes past the leading skip count.
  const uint64_t usable = done > skip ? std::min(done - skip, want) : 0;
  std::memcpy(out.data(), buffer.get() + skip, usable);
  outcome.bytesRead = usable;
  outcome.ok = usable == want;
  return outcome;
}

}  // namespace vellumar
