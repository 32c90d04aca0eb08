// A page-aligned byte buffer for large reads: the kernel copies into an aligned destination
// several times faster than into one at an odd address. Buffers of kMapBytes or more are
// pages mapped for them alone (untouched pages cost nothing), which go back to the system when
// the buffer is released, whichever thread made it; smaller ones come from the allocator. A
// resize within what the buffer holds keeps its storage.
#pragma once

#include <cstddef>
#include <span>

namespace vellumar {

class AlignedBuffer {
 public:
  static constexpr std::size_t kAlignment = 4096;
  static constexpr std::size_t kMapBytes = 256 * 1024;

  explicit AlignedBuffer(std::size_t size = 0) { Resize(size); }
  AlignedBuffer(AlignedBuffer&& other) noexcept;
  AlignedBuffer& operator=(AlignedBuffer&& other) noexcept;
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  ~AlignedBuffer() { Release(); }

  // Keeps no contents: the bytes are unspecified. Throws std::bad_alloc when there is no room.
  void Resize(std::size_t size);
  std::span<std::byte> Span() { return {data_, size_}; }
  std::byte* data() { return data_; }
  std::size_t size() const { return size_; }

 private:
  void Release();

  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // whole pages
  bool mapped_ = false;
};

}  // namespace vellumar
