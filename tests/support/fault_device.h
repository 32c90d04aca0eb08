// A block device that fails the way damaged disks and flaky links do, for the tests of
// reading through damage: it wraps a device (a real image, or bytes it holds in memory) and
// follows a fault plan of 512-byte sectors:
//   error   – a read stops before the first of them; a read that starts on one fails (-1),
//             the way pread answers a disk's unreadable sector;
//   short   – a read is cut before the first of them after its first sector, with no error
//             (a partial transfer): the bytes are all there for whoever asks again;
//   garbage – the sector reads as noise that differs from sector to sector;
//   vanish  – after that many reads the device is gone and every read fails;
//   delay   – every read waits that long first.
// It counts the reads it answered and the reads that met each kind of fault, and can record
// every sector a read touched (the in-memory form always does).
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/block_device.h"
#include "core/records.h"

namespace vellumar::test {

struct FaultPlan {
  std::set<uint64_t> errorSectors;
  std::set<uint64_t> shortSectors;
  std::set<uint64_t> garbageSectors;
  std::optional<uint64_t> vanishAfterReads;
  std::chrono::microseconds delay{0};
};

// Bytes that differ from sector to sector, so that a sector in a wrong place shows.
inline std::vector<std::byte> PatternBytes(uint64_t size, uint32_t seed = 2463534242u) {
  std::vector<std::byte> bytes(size);
  uint32_t x = seed != 0 ? seed : 1;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::byte>(x);
  }
  return bytes;
}

class FaultDevice : public BlockDevice {
 public:
  // Over inner, which must outlive this device.
  FaultDevice(const BlockDevice& inner, FaultPlan plan) : inner_(&inner), plan_(std::move(plan)) {}
  // Over bytes of its own, with unreadable sectors.
  FaultDevice(std::vector<std::byte> bytes, std::set<uint64_t> errorSectors, std::string path = "faulty")
      : owned_(std::make_unique<MemoryDevice>(std::move(bytes), std::move(path))), inner_(owned_.get()) {
    plan_.errorSectors = std::move(errorSectors);
    recording_ = true;
  }

  int64_t ReadAt(uint64_t offset, std::span<std::byte> out) const override {
    if (plan_.delay.count() > 0) std::this_thread::sleep_for(plan_.delay);
    const uint64_t reads = reads_.fetch_add(1) + 1;
    if (plan_.vanishAfterReads && reads > *plan_.vanishAfterReads) {
      ++vanishedReads_;
      return -1;
    }
    if (offset >= inner_->Size()) return 0;
    uint64_t n = std::min<uint64_t>(out.size(), inner_->Size() - offset);
    const uint64_t first = offset / SECTOR_SIZE;
    {
      std::lock_guard lock(mutex_);
      if (recording_) {
        for (uint64_t s = first; s * SECTOR_SIZE < offset + n; ++s) touched_.push_back(s);
      }
      if (const auto bad = plan_.errorSectors.lower_bound(first);
          bad != plan_.errorSectors.end() && *bad * SECTOR_SIZE < offset + n) {
        ++errorReads_;
        if (*bad * SECTOR_SIZE <= offset) return -1;
        n = *bad * SECTOR_SIZE - offset;
      }
      if (const auto cut = plan_.shortSectors.upper_bound(first);
          cut != plan_.shortSectors.end() && *cut * SECTOR_SIZE < offset + n) {
        ++shortReads_;
        n = *cut * SECTOR_SIZE - offset;
      }
    }
    const int64_t got = inner_->ReadAt(offset, out.first(n));
    if (got > 0) Garble(offset, out.first(static_cast<uint64_t>(got)));
    return got;
  }
  uint64_t Size() const override { return inner_->Size(); }
  const std::string& Path() const override { return inner_->Path(); }

  // Every sector a read touches from now on is recorded.
  void Record() {
    std::lock_guard lock(mutex_);
    recording_ = true;
  }
  // Sectors that reads touched since the last call, in order of the reads.
  std::vector<uint64_t> TakeTouched() {
    std::lock_guard lock(mutex_);
    return std::exchange(touched_, {});
  }
  // The unreadable sectors become readable.
  void Heal() {
    std::lock_guard lock(mutex_);
    plan_.errorSectors.clear();
  }

  uint64_t Reads() const { return reads_; }
  uint64_t ErrorReads() const { return errorReads_; }
  uint64_t ShortReads() const { return shortReads_; }
  uint64_t GarbageReads() const { return garbageReads_; }
  uint64_t VanishedReads() const { return vanishedReads_; }

 private:
  void Garble(uint64_t offset, std::span<std::byte> data) const {
    const uint64_t end = offset + data.size();
    auto s = plan_.garbageSectors.lower_bound(offset / SECTOR_SIZE);
    if (s == plan_.garbageSectors.end() || *s * SECTOR_SIZE >= end) return;
    ++garbageReads_;
    for (; s != plan_.garbageSectors.end() && *s * SECTOR_SIZE < end; ++s) {
      const std::vector<std::byte> noise = PatternBytes(SECTOR_SIZE, static_cast<uint32_t>(*s * 2654435761u));
      for (uint64_t i = 0; i < SECTOR_SIZE; ++i) {
        const uint64_t at = *s * SECTOR_SIZE + i;
        if (at >= offset && at < end) data[at - offset] = noise[i];
      }
    }
  }

  std::unique_ptr<BlockDevice> owned_;
  const BlockDevice* inner_;
  FaultPlan plan_;
  mutable std::mutex mutex_;
  bool recording_ = false;
  mutable std::vector<uint64_t> touched_;
  mutable std::atomic<uint64_t> reads_{0};
  mutable std::atomic<uint64_t> errorReads_{0};
  mutable std::atomic<uint64_t> shortReads_{0};
  mutable std::atomic<uint64_t> garbageReads_{0};
  mutable std::atomic<uint64_t> vanishedReads_{0};
};

}  // namespace vellumar::test
