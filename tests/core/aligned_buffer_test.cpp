/*
 * Checks AlignedBuffer at sizes on both sides of kMapBytes: page alignment, writable length,
 * storage kept when the size shrinks and returns, and a move that leaves the source at size 0.
 */
#include "core/aligned_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace vellumar {
namespace {

TEST(AlignedBuffer, PageAlignedSmallAndLargeAndKeepsItsStorageWhileTheSizeFits) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{4096}, std::size_t{5000}, AlignedBuffer::kMapBytes,
                                 AlignedBuffer::kMapBytes + 1, std::size_t{3} << 20}) {
    AlignedBuffer buffer(size);
    ASSERT_EQ(buffer.size(), size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data()) % AlignedBuffer::kAlignment, 0u) << size;
    std::memset(buffer.data(), 0x5A, size);  // every byte is writable
    std::byte* const storage = buffer.data();
    // For size 1 this is Resize(0), so even an emptied buffer must hold on to its pages.
    buffer.Resize(size / 2);
    EXPECT_EQ(buffer.data(), storage) << "a smaller size takes new storage";
    buffer.Resize(size);
    EXPECT_EQ(buffer.data(), storage) << "a size within the pages held takes new storage";
    // The added kAlignment pushes even the 1-byte case beyond its first page.
    buffer.Resize(size * 2 + AlignedBuffer::kAlignment);
    std::memset(buffer.data(), 0xA5, buffer.size());
    AlignedBuffer moved(std::move(buffer));
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(moved.size(), size * 2 + AlignedBuffer::kAlignment);
  }
}

}  // namespace
}  // namespace vellumar
