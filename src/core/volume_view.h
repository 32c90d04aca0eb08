// The one reader for volume data: maps a byte offset of a volume onto the devices that hold
// it. Engines read partitions, logical volumes and multi-disk volumes only through this.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/device_pool.h"
#include "core/records.h"

namespace vellumar {

struct ReadOutcome {
  uint64_t bytesRead = 0;     // bytes placed from the start of the buffer (short at the volume end)
  uint64_t missingBytes = 0;  // of those, bytes whose device is absent: they read as zeros
  bool ok = true;             // false on an I/O error
};

class VolumeView {
 public:
  virtual ~VolumeView() = default;
  // Reads out.size() bytes at a byte offset of the volume. Whatever is not read is zeroed.
  virtual ReadOutcome Read(uint64_t offset, std::span<std::byte> out) const = 0;
  // Length of the volume in bytes.
  virtual uint64_t Size() const = 0;
  // The length bytes at offset will be read soon: the devices may start reading them now.
  virtual void WillRead(uint64_t /*offset*/, uint64_t /*length*/) const {}
};

// A partition, a region or a dynamic volume (any memberLayout, read through the layout
// mapper) of a disk. Returns nullptr and sets error when the holding disk cannot be opened.
std::unique_ptr<VolumeView> OpenPartitionView(const DiskInfo& disk, const PartitionInfo& partition, DevicePool& pool,
                                              std::string* error = nullptr);

// A byte range of one device (tests, scans of a region).
std::unique_ptr<VolumeView> OpenRangeView(const BlockDevice& device, uint64_t startByte, uint64_t lengthBytes);

}  // namespace vellumar
