// A tmpfs of a chosen size mounted for one test (a small destination that fills up);
// mounted() is false where this machine does not allow it (no root), and the test skips.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace vellumar::test {

class SmallTmpfs {
 public:
  explicit SmallTmpfs(const std::filesystem::path& point, const std::string& size = "4m") : point_(point) {
    std::filesystem::create_directories(point);
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", point.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) ::umount(point_.c_str());
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path point_;
  bool mounted_ = false;
};

}  // namespace vellumar::test
