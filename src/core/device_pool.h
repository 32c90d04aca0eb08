// Read-only devices by path, opened once and shared by every reader. Positional reads make
// a shared device safe to use from several threads. Image files open as the disk their
// format holds (core/image_device.h).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/block_device.h"

namespace vellumar {

class DevicePool {
 public:
  // The device at path, opened on first use; nullptr when it cannot be opened (the system's
  // text is kept in LastError()).
  const BlockDevice* Get(const std::string& path);
  // Puts a device that is already open (an in-memory image, a device a test made).
  void Adopt(std::unique_ptr<BlockDevice> device);
  std::string LastError() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<BlockDevice>> devices_;
  std::string lastError_;
};

}  // namespace vellumar
