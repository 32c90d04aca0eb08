#include "core/volume_view.h"

#include <algorithm>
#include <cstring>

#include "core/read_volume.h"

namespace vellumar {
namespace {

class RangeView : public VolumeView {
 public:
  RangeView(const BlockDevice& device, uint64_t start, uint64_t length)
      : device_(device), start_(start), length_(length) {}

  ReadOutcome Read(uint64_t offset, std::span<std::byte> out) const override {
    ReadOutcome r;
    const uint64_t n = offset < length_ ? std::min<uint64_t>(out.size(), length_ - offset) : 0;
    const int64_t got = n ? device_.ReadAt(start_ + offset, out.first(n)) : 0;
    if (got < 0) r.ok = false;
    r.bytesRead = got > 0 ? static_cast<uint64_t>(got) : 0;
    std::memset(out.data() + r.bytesRead, 0, out.size() - r.bytesRead);
    return r;
  }
  uint64_t Size() const override { return length_; }

 private:
  const BlockDevice& device_;
  uint64_t start_;
  uint64_t length_;
};

class MultiDiskView : public VolumeView {
 public:
  MultiDiskView(const PartitionInfo& partition, DevicePool& pool) : partition_(partition), pool_(pool) {
    const uint32_t b = partition.bytesPerSector ? partition.bytesPerSector : SECTOR_SIZE;
    length_ = partition.sectorCount * b;
  }

  ReadOutcome Read(uint64_t offset, std::span<std::byte> out) const override {
    ReadOutcome r;
    const uint64_t n = offset < length_ ? std::min<uint64_t>(out.size(), length_ - offset) : 0;
    if (n) r.ok = ReadVolume(nullptr, out.data(), n, r.bytesRead, offset, partition_, pool_, &r.missingBytes);
    std::memset(out.data() + r.bytesRead, 0, out.size() - r.bytesRead);
    return r;
  }
  uint64_t Size() const override { return length_; }

 private:
  PartitionInfo partition_;
  DevicePool& pool_;
  uint64_t length_ = 0;
};

}  // namespace

std::unique_ptr<VolumeView> OpenPartitionView(const DiskInfo& disk, const PartitionInfo& partition,
                                              DevicePool& pool, std::string* error) {
  if (partition.memberLayout != member_layout::kSingle)
    return std::make_unique<MultiDiskView>(partition, pool);
  const BlockDevice* dev = pool.Get(disk.devicePath);
  if (dev == nullptr) {
    if (error) *error = pool.LastError();
    return nullptr;
  }
  return std::make_unique<RangeView>(*dev, partition.startSector * SECTOR_SIZE,
                                     partition.sectorCount * SECTOR_SIZE);
}

std::unique_ptr<VolumeView> OpenRangeView(const BlockDevice& device, uint64_t startByte, uint64_t lengthBytes) {
  return std::make_unique<RangeView>(device, startByte, lengthBytes);
}

}  // namespace vellumar
