// A byte range of a block device read past the page cache (O_DIRECT), for reading a failed
// block again sector by sector: a buffered read fails for the whole page around an unreadable
// sector, a direct read only for the device's logical blocks that fail.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/volume_view.h"

namespace vellumar {

class DirectRangeView : public VolumeView {
 public:
  // [startByte, startByte + lengthBytes) of the block device at path, clipped to its end;
  // nullptr when path is no block device or does not open for direct reads.
  static std::unique_ptr<DirectRangeView> Open(const std::string& path, uint64_t startByte, uint64_t lengthBytes);
  ~DirectRangeView() override;
  DirectRangeView(const DirectRangeView&) = delete;
  DirectRangeView& operator=(const DirectRangeView&) = delete;

  ReadOutcome Read(uint64_t offset, std::span<std::byte> out) const override;
  uint64_t Size() const override { return length_; }

 private:
  DirectRangeView(int fd, uint64_t start, uint64_t length, uint64_t blockBytes)
      : fd_(fd), start_(start), length_(length), blockBytes_(blockBytes) {}
  int fd_;
  uint64_t start_;
  uint64_t length_;
  uint64_t blockBytes_;  // the logical block size: the alignment of offsets, lengths and buffers
};

}  // namespace vellumar
