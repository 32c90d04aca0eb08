// A page-aligned byte buffer for large reads: the kernel copies into an aligned destination
// several times faster than into one at an odd address. Its pages are mapped for it alone
// (untouched pages cost nothing) and go back to the system when it is released or resized,
// whichever thread made it.
#pragma once

#include <cstddef>
#include <span>

namespace vellumar {

class AlignedBuffer {
 public:
  static constexpr std::size_t kAlignment = 4096;

  explicit AlignedBuffer(std::size_t size = 0) { Resize(size); }
  AlignedBuffer(AlignedBuffer&& other) noexcept;
  AlignedBuffer& operator=(AlignedBuffer&& other) noexcept;
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  ~AlignedBuffer() { Release(); }

  // Keeps no contents; new bytes read as zeros. Throws std::bad_alloc when no pages are left.
  void Resize(std::size_t size);
  std::span<std::byte> Span() { return {data_, size_}; }
  std::byte* data() { return data_; }
  std::size_t size() const { return size_; }

 private:
  void Release();

  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;
};

}  // namespace vellumar
