// A page-aligned byte buffer for large reads: the kernel copies into an aligned destination
// several times faster than into one at an odd address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vellumar {

class AlignedBuffer {
 public:
  static constexpr std::size_t kAlignment = 4096;

  explicit AlignedBuffer(std::size_t size = 0) { Resize(size); }
  // Keeps no contents.
  void Resize(std::size_t size) {
    storage_.resize(size + kAlignment);
    const auto address = reinterpret_cast<uintptr_t>(storage_.data());
    skew_ = (kAlignment - address % kAlignment) % kAlignment;
    size_ = size;
  }
  std::span<std::byte> Span() { return {storage_.data() + skew_, size_}; }
  std::byte* data() { return storage_.data() + skew_; }
  std::size_t size() const { return size_; }

 private:
  std::vector<std::byte> storage_;
  std::size_t skew_ = 0;
  std::size_t size_ = 0;
};

}  // namespace vellumar
