// A file whose chosen 512-byte sectors cannot be read, for the tests of reading through damage:
// serves MOUNTPOINT/disk, the bytes of BACKING, and answers EIO to every read that touches one
// of the listed sectors, the way a failing disk answers. Reads bypass the page cache
// (direct_io), so every read the kernel is asked for reaches this server. A loop device over
// the file is a block device with those unreadable sectors. With LOG, every read asked for is
// appended to it as a line "OFFSET LENGTH". Options put further faults in:
//   --short=SECTORS   a read is cut before the first of them after its first sector (a partial
//                     transfer, no error);
//   --garbage=SECTORS they read as noise that differs from sector to sector;
//   --vanish-after=N  after N reads every read fails, as a disk that went away;
//   --delay-us=N      every read waits N microseconds first.
//   bad_sector_fuse [OPTIONS] BACKING SECTORS MOUNTPOINT [LOG]  (SECTORS: "N,N-M,..." or "";
//                                                              returns once mounted)
//   fusermount3 -u MOUNTPOINT                                   (ends it)
#define FUSE_USE_VERSION 31
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

namespace {

constexpr uint64_t kSectorBytes = 512;
constexpr const char* kFileName = "/disk";

int backingFd = -1;
int logFd = -1;
off_t backingSize = 0;
std::set<uint64_t> badSectors;
std::set<uint64_t> shortSectors;
std::set<uint64_t> garbageSectors;
uint64_t vanishAfter = UINT64_MAX;
useconds_t delayUs = 0;
std::atomic<uint64_t> reads{0};

bool ParseSectors(const std::string& text, std::set<uint64_t>& into) {
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ',')) {
    unsigned long long first = 0, last = 0;
    char dash = 0;
    const int n = std::sscanf(item.c_str(), "%llu%c%llu", &first, &dash, &last);
    if (n == 1)
      last = first;
    else if (n != 3 || dash != '-' || last < first)
      return false;
    for (uint64_t s = first; s <= last; ++s) into.insert(s);
  }
  return true;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0555;
    st->st_nlink = 2;
    return 0;
  }
  if (std::strcmp(path, kFileName) != 0) return -ENOENT;
  st->st_mode = S_IFREG | 0444;
  st->st_nlink = 1;
  st->st_size = backingSize;
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
  fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
  fill(buffer, kFileName + 1, nullptr, 0, fuse_fill_dir_flags{});
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  if (std::strcmp(path, kFileName) != 0) return -ENOENT;
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EACCES;
  fi->direct_io = 1;
  return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info*) {
  if (logFd >= 0) {
    const std::string line = std::to_string(offset) + " " + std::to_string(size) + "\n";
    if (::write(logFd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return -EIO;
  }
  if (delayUs != 0) ::usleep(delayUs);
  if (++reads > vanishAfter) return -EIO;
  if (offset >= backingSize) return 0;
  if (static_cast<off_t>(size) > backingSize - offset) size = static_cast<size_t>(backingSize - offset);
  if (size == 0) return 0;
  const uint64_t first = static_cast<uint64_t>(offset) / kSectorBytes;
  const auto bad = badSectors.lower_bound(first);
  if (bad != badSectors.end() && *bad * kSectorBytes < static_cast<uint64_t>(offset) + size) return -EIO;
  const auto cut = shortSectors.upper_bound(first);
  if (cut != shortSectors.end() && *cut * kSectorBytes < static_cast<uint64_t>(offset) + size)
    size = static_cast<size_t>(*cut * kSectorBytes - static_cast<uint64_t>(offset));
  const ssize_t n = ::pread(backingFd, buffer, size, offset);
  if (n < 0) return -errno;
  for (auto g = garbageSectors.lower_bound(first);
       g != garbageSectors.end() && *g * kSectorBytes < static_cast<uint64_t>(offset + n); ++g) {
    uint32_t x = static_cast<uint32_t>(*g * 2654435761u) | 1;
    for (uint64_t at = *g * kSectorBytes; at < (*g + 1) * kSectorBytes; ++at) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      if (at >= static_cast<uint64_t>(offset) && at < static_cast<uint64_t>(offset + n))
        buffer[at - static_cast<uint64_t>(offset)] = static_cast<char>(x);
    }
  }
  return static_cast<int>(n);
}

// Takes the leading --options; false on one it does not know.
bool ParseOptions(int& argc, char**& argv) {
  while (argc > 1 && std::strncmp(argv[1], "--", 2) == 0) {
    const std::string option = argv[1];
    const std::size_t eq = option.find('=');
    const std::string name = option.substr(0, eq), value = eq == std::string::npos ? "" : option.substr(eq + 1);
    if (name == "--short") {
      if (!ParseSectors(value, shortSectors)) return false;
    } else if (name == "--garbage") {
      if (!ParseSectors(value, garbageSectors)) return false;
    } else if (name == "--vanish-after") {
      vanishAfter = std::stoull(value);
    } else if (name == "--delay-us") {
      delayUs = static_cast<useconds_t>(std::stoul(value));
    } else {
      return false;
    }
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!ParseOptions(argc, argv) || (argc != 4 && argc != 5) || !ParseSectors(argv[2], badSectors)) {
    std::fprintf(
        stderr,
        "usage: %s [--short=S] [--garbage=S] [--vanish-after=N] [--delay-us=N] BACKING SECTORS MOUNTPOINT [LOG]\n",
        argv[0]);
    return 2;
  }
  backingFd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (backingFd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  backingSize = ::lseek(backingFd, 0, SEEK_END);
  if (argc == 5 && (logFd = ::open(argv[4], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644)) < 0) {
    std::perror(argv[4]);
    return 1;
  }
  fuse_operations operations{};
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  operations.open = Open;
  operations.read = Read;
  // Root reads it, and so does the loop driver on root's behalf. The kernel takes a short answer
  // to its own read-ahead (posix_fadvise WILLNEED) for the end of the file and shrinks its size;
  // attributes that are never cached give the size back at the next open.
  char* fuseArgs[] = {argv[0], argv[3], const_cast<char*>("-o"),
                      const_cast<char*>("ro,default_permissions,attr_timeout=0,entry_timeout=0")};
  return fuse_main(4, fuseArgs, &operations, nullptr);
}
