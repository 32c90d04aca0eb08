// A file with the faults of a failing disk, served by bad_sector_fuse: dir/mnt/disk holds the
// bytes of a backing file, with unreadable sectors and the server's further fault options
// ("--short=…", "--garbage=…", "--vanish-after=N", "--delay-us=N"). Not mounted (mounted()
// false) without root, FUSE or the server.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vellumar::test {

// "N,N,…" of a set of sectors, as bad_sector_fuse takes them.
inline std::string SectorList(const std::set<uint64_t>& sectors) {
  std::string list;
  for (uint64_t s : sectors) list += (list.empty() ? "" : ",") + std::to_string(s);
  return list;
}

class DamagedFile {
 public:
  // With log, every read asked for is appended to it.
  DamagedFile(const TempDir& dir, const std::string& backing, const std::set<uint64_t>& unreadable,
              const std::vector<std::string>& options = {}, const std::string& log = {})
      : mount_(dir.File("mnt")) {
#ifdef BAD_SECTOR_FUSE
    if (geteuid() != 0 || !std::filesystem::exists("/dev/fuse")) return;
    std::filesystem::create_directory(mount_);
    std::vector<std::string> argv{BAD_SECTOR_FUSE};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {backing, SectorList(unreadable), mount_});
    if (!log.empty()) argv.push_back(log);
    mounted_ = RunTool(argv).status == 0;
#else
    (void)backing;
    (void)unreadable;
    (void)options;
    (void)log;
#endif
  }
  // Detached at once even while a window of the test still holds the file open (the server
  // ends when the last handle is closed), so that no mount outlives the test.
  ~DamagedFile() {
    if (mounted_) RunTool({"fusermount3", "-u", "-z", mount_});
  }
  DamagedFile(const DamagedFile&) = delete;
  DamagedFile& operator=(const DamagedFile&) = delete;
  bool mounted() const { return mounted_; }
  std::string path() const { return mount_ + "/disk"; }

 private:
  std::string mount_;
  bool mounted_ = false;
};

}  // namespace vellumar::test
