// Reads one long run of a volume in chunks on a helper thread, a few chunks ahead of the
// consumer, so that the reads of a large file overlap with the writes of what was read.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "core/volume_view.h"

namespace vellumar {

class ReadAhead {
 public:
  // A run from kWorthFrom bytes on is worth the helper; it reads kChunkBytes at a time.
  static constexpr uint64_t kWorthFrom = 8 << 20;
  static constexpr uint64_t kChunkBytes = 1 << 20;

  // Chunks of chunkBytes (the last one shorter) of the length bytes at offset of view.
  ReadAhead(const VolumeView& view, uint64_t offset, uint64_t length, uint64_t chunkBytes);
  ~ReadAhead();  // stops the helper after its running read and waits for it
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  struct Chunk {
    uint64_t at = 0;              // bytes from the run's start
    std::span<std::byte> bytes;   // valid until the next call of Next
    ReadOutcome outcome;
  };
  // The next chunk in order; nullopt after the last.
  std::optional<Chunk> Next();

 private:
  static constexpr std::size_t kSlots = 4;

  struct Slot {
    std::byte* data = nullptr;
    uint64_t at = 0;
    uint64_t length = 0;
    ReadOutcome outcome;
  };

  void Fill();

  const VolumeView& view_;
  uint64_t offset_;
  uint64_t length_;
  uint64_t chunkBytes_;
  std::vector<std::byte> storage_;
  Slot slots_[kSlots];
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t filled_ = 0;    // chunks read so far
  uint64_t taken_ = 0;     // chunks handed to the consumer, the last one still in its hands
  bool closing_ = false;
  std::thread helper_;     // last: starts once the state above is ready
};

}  // namespace vellumar
