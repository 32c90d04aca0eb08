/*
 * Owns one block of storage, either mapped or from the allocator, and records which so that it is
 * given back the same way. Resizing replaces the block only when it is too small, and moving hands
 * it over and leaves the source empty. Under AddressSanitizer the unused tail is poisoned.
 */
#include "core/aligned_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VELLUMAR_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define VELLUMAR_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define VELLUMAR_POISON(address, size) ((void)(address), (void)(size))
#define VELLUMAR_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace vellumar {

AlignedBuffer::AlignedBuffer(AlignedBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

AlignedBuffer& AlignedBuffer::operator=(AlignedBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

void AlignedBuffer::Resize(std::size_t size) {
  if (size > capacity_) {
    // Released before the new request, so a failed one leaves an empty buffer.
    Release();
    // Rounds up to whole pages, as aligned_alloc expects a multiple of the alignment: 5000 bytes
    // become 8192.
    const std::size_t capacity = (size + kAlignment - 1) / kAlignment * kAlignment;
    const bool mapped = capacity >= kMapBytes;
    void* storage = mapped ? mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                           : std::aligned_alloc(kAlignment, capacity);
    // mmap reports failure as MAP_FAILED, not null.
    if (storage == (mapped ? MAP_FAILED : nullptr)) throw std::bad_alloc();
    data_ = static_cast<std::byte*>(storage);
    capacity_ = capacity;
    mapped_ = mapped;
  }
  // The bytes past the size are no part of the buffer: AddressSanitizer reports a use of them.
  VELLUMAR_UNPOISON(data_, capacity_);
  VELLUMAR_POISON(data_ + size, capacity_ - size);
  size_ = size;
}

void AlignedBuffer::Release() {
  if (data_ != nullptr) {
    // The allocator may hand this memory out again, so no poison may stay on it.
    VELLUMAR_UNPOISON(data_, capacity_);
    if (mapped_) {
      munmap(data_, capacity_);
    } else {
      std::free(data_);
    }
  }
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  mapped_ = false;
}

}  // namespace vellumar
