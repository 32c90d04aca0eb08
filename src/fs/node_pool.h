// Storage for the records of node trees: blocks of one size cut from 2 MiB slabs, without the
// general allocator's header and rounding per block (a tree of a million nodes saves some
// 8 MB). Freed blocks serve the next nodes; slabs stay with the process. One pool per block
// size, shared by every tree and safe from several threads. Builds with AddressSanitizer take
// every block from the general allocator, so that a node used after its release is still caught.
#pragma once

#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace vellumar {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kNodePoolEnabled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool kNodePoolEnabled = false;
#else
inline constexpr bool kNodePoolEnabled = true;
#endif
#else
inline constexpr bool kNodePoolEnabled = true;
#endif

template <std::size_t kSize, std::size_t kAlign>
class FixedBlockPool {
 public:
  // Never destroyed: nodes of static trees may outlive every other static object.
  static FixedBlockPool& Instance() {
    static auto* pool = new FixedBlockPool;
    return *pool;
  }

  void* Take() {
    const SpinGuard lock(busy_);
    if (free_ != nullptr) {
      FreeBlock* block = free_;
      free_ = block->next;
      return block;
    }
    if (left_ == 0) {
      cursor_ = NewSlab();
      left_ = kBlocksPerSlab;
    }
    void* block = cursor_;
    cursor_ += kStride;
    --left_;
    return block;
  }

  void Give(void* block) {
    const SpinGuard lock(busy_);
    auto* freed = ::new (block) FreeBlock{free_};
    free_ = freed;
  }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  static constexpr std::size_t kAlignment = kAlign > alignof(FreeBlock) ? kAlign : alignof(FreeBlock);
  static constexpr std::size_t kStride = (kSize + kAlignment - 1) / kAlignment * kAlignment;
  // One huge page where the system grants them: a million nodes then take some sixty page
  // faults instead of some thirty thousand.
  static constexpr std::size_t kSlabBytes = std::size_t{2} << 20;
  static constexpr std::size_t kBlocksPerSlab = kSlabBytes / kStride;
  static_assert(kStride >= sizeof(FreeBlock) && kBlocksPerSlab > 0);

  // Mapped for the pool alone and aligned to its size, so that it can be one huge page.
  std::byte* NewSlab() {
    void* mapped = mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    auto* start = static_cast<std::byte*>(mapped);
    const std::size_t skew = (kSlabBytes - reinterpret_cast<uintptr_t>(start) % kSlabBytes) % kSlabBytes;
    if (skew != 0) munmap(start, skew);
    munmap(start + skew + kSlabBytes, kSlabBytes - skew);
    std::byte* slab = start + skew;
    madvise(slab, kSlabBytes, MADV_HUGEPAGE);  // a hint: refused, the slab keeps small pages
    slabs_.push_back(slab);
    return slab;
  }

  // Held for a few instructions, nearly always by one thread: a spin costs a fraction of a mutex.
  class SpinGuard {
   public:
    explicit SpinGuard(std::atomic_flag& busy) : busy_(busy) {
      while (busy_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    ~SpinGuard() { busy_.clear(std::memory_order_release); }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;

   private:
    std::atomic_flag& busy_;
  };

  std::atomic_flag busy_;
  std::vector<std::byte*> slabs_;  // kept for the life of the process
  std::byte* cursor_ = nullptr;
  std::size_t left_ = 0;
  FreeBlock* free_ = nullptr;
};

// Storage for one T, uninitialised: a block of the pool of its size.
template <typename T>
T* TakeNodeBlock() {
  if (!kNodePoolEnabled) return std::allocator<T>().allocate(1);
  return static_cast<T*>(FixedBlockPool<sizeof(T), alignof(T)>::Instance().Take());
}

// Gives back what TakeNodeBlock handed out (the T already destroyed).
template <typename T>
void GiveNodeBlock(T* block) noexcept {
  if (!kNodePoolEnabled) {
    std::allocator<T>().deallocate(block, 1);
    return;
  }
  FixedBlockPool<sizeof(T), alignof(T)>::Instance().Give(block);
}

}  // namespace vellumar
