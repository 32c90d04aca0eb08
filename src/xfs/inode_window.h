// Inodes read with their neighbours: the entries of a folder mostly name inodes of the same
// chunks, so one 64 KiB read serves many of them. One window per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/byte_view.h"
#include "core/volume_view.h"

namespace vellumar {

class InodeWindow {
 public:
  // The inodeSize bytes at a volume offset (read as zeros where the volume has none).
  ByteView At(const VolumeView& view, uint64_t offset, uint32_t inodeSize) {
    const uint64_t base = offset - offset % kBytes;
    if (base != base_) {
      bytes_.resize(kBytes);
      view.Read(base, bytes_);
      base_ = base;
    }
    return ByteView(bytes_.data() + (offset - base), inodeSize);
  }

 private:
  // A multiple of every inode size, so that no inode straddles two windows.
  static constexpr uint64_t kBytes = 64 * 1024;

  std::vector<std::byte> bytes_;
  uint64_t base_ = UINT64_MAX;
};

}  // namespace vellumar
