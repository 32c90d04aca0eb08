// OpenImage on a file of any content: every image library's recognition and opening, then
// reads across the disk it claims (its start, its end and a spread between).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/image_device.h"

// The libraries' own leaks on some error paths (libewf's chunk data) are theirs, not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libewf.so\nleak:libvhdi.so\nleak:libvmdk.so\nleak:libqcow.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The libraries open files by name; a memory file's name in /proc needs no disk.
  static const int fd = memfd_create("fuzz-image", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  const vellumar::ImageOpenResult opened = vellumar::OpenImage("/proc/self/fd/" + std::to_string(fd));
  if (!opened.device) return 0;
  const uint64_t disk = opened.device->Size();
  std::vector<std::byte> buf(65536 + 512);
  for (uint64_t at : {uint64_t{0}, disk / 3, disk / 2, disk > buf.size() ? disk - buf.size() : 0})
    opened.device->ReadAt(at, buf);
  return 0;
}
