// A loop device over a file for the tests that need a real block device, detached at the end.
#pragma once

#include <string>

#include "support/run_tool.h"

namespace vellumar::test {

class LoopDevice {
 public:
  // path() is empty when no loop device could be set up (not root, no loop driver).
  explicit LoopDevice(const std::string& file, bool readOnly = false) {
    const ToolResult r =
        readOnly ? RunTool({"losetup", "-f", "--show", "-r", file}) : RunTool({"losetup", "-f", "--show", file});
    if (r.status == 0) path_ = r.out.substr(0, r.out.find('\n'));
  }
  ~LoopDevice() {
    if (!path_.empty()) RunTool({"losetup", "-d", path_});
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vellumar::test
