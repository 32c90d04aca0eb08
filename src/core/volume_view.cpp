#include "core/volume_view.h"

#include <algorithm>
#include <cstring>

#include "core/layout_mapper.h"
#include "core/member_volume_layout.h"

namespace vellumar {
namespace {

class RangeView : public VolumeView {
 public:
  RangeView(const BlockDevice& device, uint64_t start, uint64_t length)
      : device_(device), start_(start), length_(length) {}

  ReadOutcome Read(uint64_t offset, std::span<std::byte> out) const override {
    ReadOutcome r;
    const uint64_t n = offset < length_ ? std::min<uint64_t>(out.size(), length_ - offset) : 0;
    // A device may hand over fewer bytes than asked before its end (a partial transfer):
    // the rest is asked for again until an error or the end of the device.
    while (r.bytesRead < n) {
      const int64_t got = device_.ReadAt(start_ + offset + r.bytesRead, out.subspan(r.bytesRead, n - r.bytesRead));
      if (got <= 0) {
        if (got < 0 || start_ + offset + r.bytesRead < device_.Size()) r.ok = false;
        break;
      }
      r.bytesRead += static_cast<uint64_t>(got);
    }
    if (r.bytesRead < out.size()) std::memset(out.data() + r.bytesRead, 0, out.size() - r.bytesRead);
    return r;
  }
  uint64_t Size() const override { return length_; }
  void WillRead(uint64_t offset, uint64_t length) const override {
    if (offset < length_) device_.WillRead(start_ + offset, std::min(length, length_ - offset));
  }

 private:
  const BlockDevice& device_;
  uint64_t start_;
  uint64_t length_;
};

}  // namespace

std::unique_ptr<VolumeView> OpenPartitionView(const DiskInfo& disk, const PartitionInfo& partition, DevicePool& pool,
                                              std::string* error) {
  if (partition.memberLayout != member_layout::kSingle) return OpenLayoutView(MemberVolumeLayout(partition, pool));
  const BlockDevice* dev = pool.Get(disk.devicePath);
  if (dev == nullptr) {
    if (error) *error = pool.LastError();
    return nullptr;
  }
  return std::make_unique<RangeView>(*dev, partition.startSector * SECTOR_SIZE, partition.sectorCount * SECTOR_SIZE);
}

std::unique_ptr<VolumeView> OpenRangeView(const BlockDevice& device, uint64_t startByte, uint64_t lengthBytes) {
  return std::make_unique<RangeView>(device, startByte, lengthBytes);
}

}  // namespace vellumar
