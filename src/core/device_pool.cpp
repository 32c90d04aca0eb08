/*
 * Opens each path at most once while it succeeds, under one lock; failures are not cached, so the
 * next request tries again.
 */
#include "core/device_pool.h"

#include "core/image_device.h"

namespace vellumar {

const BlockDevice* DevicePool::Get(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (auto it = devices_.find(path); it != devices_.end()) return it->second.get();
  if (path.empty()) return nullptr;
  ImageOpenResult r = OpenImage(path);
  if (!r.device) {
    lastError_ = r.error;
    return nullptr;
  }
  return devices_.emplace(path, std::move(r.device)).first->second.get();
}

void DevicePool::Adopt(std::unique_ptr<BlockDevice> device) {
  std::lock_guard lock(mutex_);
  std::string key = device->Path();
  // Replacing a path destroys its earlier device, so pointers Get returned for it must be out of
  // use.
  devices_[key] = std::move(device);
}

std::string DevicePool::LastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

}  // namespace vellumar
