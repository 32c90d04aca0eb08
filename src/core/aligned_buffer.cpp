#include "core/aligned_buffer.h"

#include <sys/mman.h>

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
      mapped_(std::exchange(other.mapped_, 0)) {}

AlignedBuffer& AlignedBuffer::operator=(AlignedBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

void AlignedBuffer::Resize(std::size_t size) {
  Release();
  if (size == 0) return;
  const std::size_t mapped = (size + kAlignment - 1) / kAlignment * kAlignment;
  void* pages = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<std::byte*>(pages);
  size_ = size;
  mapped_ = mapped;
  // The rest of the last page is no part of the buffer: AddressSanitizer reports a use of it.
  VELLUMAR_POISON(data_ + size_, mapped_ - size_);
}

void AlignedBuffer::Release() {
  if (data_ != nullptr) {
    VELLUMAR_UNPOISON(data_, mapped_);
    munmap(data_, mapped_);
  }
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
}

}  // namespace vellumar
