// Storage for the records of node trees: blocks of one size cut from 1 MiB slabs, without the
// general allocator's header and rounding per block (a tree of a million nodes saves some
// 8 MB). Freed blocks serve the next nodes; slabs stay with the process. One pool per block
// size, shared by every tree and safe from several threads. Builds with AddressSanitizer take
// every block from the general allocator, so that a node used after its release is still caught.
#pragma once

#include <cstddef>
#include <memory>
#include <atomic>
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
      slabs_.push_back(std::unique_ptr<Slab>(new Slab));  // not zeroed: every block is constructed
      cursor_ = slabs_.back()->bytes;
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
  static constexpr std::size_t kSlabBytes = std::size_t{1} << 20;
  static constexpr std::size_t kBlocksPerSlab = kSlabBytes / kStride;
  static_assert(kStride >= sizeof(FreeBlock) && kBlocksPerSlab > 0);
  struct Slab {
    alignas(kAlignment) std::byte bytes[kSlabBytes];
  };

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
  std::vector<std::unique_ptr<Slab>> slabs_;
  std::byte* cursor_ = nullptr;
  std::size_t left_ = 0;
  FreeBlock* free_ = nullptr;
};

// The allocator of a node container: single blocks from the pool of their size.
template <typename T>
struct NodePoolAllocator {
  using value_type = T;

  NodePoolAllocator() = default;
  template <typename U>
  NodePoolAllocator(const NodePoolAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

  T* allocate(std::size_t n) {
    if (!kNodePoolEnabled || n != 1) return std::allocator<T>().allocate(n);
    return static_cast<T*>(FixedBlockPool<sizeof(T), alignof(T)>::Instance().Take());
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (!kNodePoolEnabled || n != 1) {
      std::allocator<T>().deallocate(p, n);
      return;
    }
    FixedBlockPool<sizeof(T), alignof(T)>::Instance().Give(p);
  }

  template <typename U>
  friend bool operator==(const NodePoolAllocator&, const NodePoolAllocator<U>&) noexcept {
    return true;
  }
};

}  // namespace vellumar
