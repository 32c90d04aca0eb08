#include "core/read_ahead.h"

#include <algorithm>

namespace vellumar {

namespace {

// The kernel copies into page-aligned memory fastest.
constexpr uint64_t kAlignment = 4096;

}  // namespace

ReadAhead::ReadAhead(const VolumeView& view, uint64_t offset, uint64_t length, uint64_t chunkBytes)
    : view_(view), offset_(offset), length_(length), chunkBytes_(std::max<uint64_t>(chunkBytes, 1)) {
  const uint64_t slotBytes = (std::min(chunkBytes_, std::max<uint64_t>(length_, 1)) + kAlignment - 1) /
                             kAlignment * kAlignment;
  storage_.resize(slotBytes * kSlots + kAlignment);
  const auto address = reinterpret_cast<uintptr_t>(storage_.data());
  std::byte* aligned = storage_.data() + (kAlignment - address % kAlignment) % kAlignment;
  for (std::size_t i = 0; i < kSlots; ++i) slots_[i].data = aligned + i * slotBytes;
  helper_ = std::thread([this] { Fill(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  helper_.join();
}

void ReadAhead::Fill() {
  const uint64_t chunks = (length_ + chunkBytes_ - 1) / chunkBytes_;
  std::unique_lock lock(mutex_);
  for (uint64_t k = 0; k < chunks; ++k) {
    // A slot is free once the consumer has moved past the chunk it held (the one it holds
    // now stays untouched).
    changed_.wait(lock, [&] { return closing_ || k + 1 < taken_ + kSlots; });
    if (closing_) return;
    Slot& slot = slots_[k % kSlots];
    lock.unlock();
    slot.at = k * chunkBytes_;
    slot.length = std::min(chunkBytes_, length_ - slot.at);
    slot.outcome = view_.Read(offset_ + slot.at, std::span(slot.data, slot.length));
    lock.lock();
    filled_ = k + 1;
    changed_.notify_all();
  }
}

std::optional<ReadAhead::Chunk> ReadAhead::Next() {
  std::unique_lock lock(mutex_);
  if (taken_ * chunkBytes_ >= length_) return std::nullopt;
  ++taken_;
  changed_.notify_all();  // the chunk handed before this one is free again
  changed_.wait(lock, [&] { return filled_ >= taken_; });
  const Slot& slot = slots_[(taken_ - 1) % kSlots];
  return Chunk{slot.at, std::span(slot.data, slot.length), slot.outcome};
}

}  // namespace vellumar
