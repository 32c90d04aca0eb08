#include "fs/node_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace vellumar {
namespace {

// A block size of its own, so that no other user of the pool shares the blocks under test.
using TestPool = FixedBlockPool<120, 8>;

TEST(NodePool, HandsOutDistinctAlignedBlocksAcrossSlabsAndReusesFreedOnes) {
  TestPool& pool = TestPool::Instance();
  std::vector<void*> taken;
  std::set<uintptr_t> starts;
  // Three slabs' worth: blocks past the first slab come from new ones.
  for (int i = 0; i < 3 * (1 << 20) / 120; ++i) {
    void* block = pool.Take();
    ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
    std::memset(block, i & 0xFF, 120);
    taken.push_back(block);
    starts.insert(reinterpret_cast<uintptr_t>(block));
  }
  ASSERT_EQ(starts.size(), taken.size());
  // No two blocks overlap: neighbours in address order lie at least a block apart.
  for (auto it = std::next(starts.begin()); it != starts.end(); ++it) ASSERT_GE(*it - *std::prev(it), 120u);

  pool.Give(taken[7]);
  pool.Give(taken[3]);
  EXPECT_EQ(pool.Take(), taken[3]);
  EXPECT_EQ(pool.Take(), taken[7]);
  for (void* block : taken) pool.Give(block);
}

TEST(NodePool, ThreadsNeverShareABlock) {
  TestPool& pool = TestPool::Instance();
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  std::vector<int> clashes(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&pool, &clashes, t] {
      std::vector<void*> held;
      for (int i = 0; i < kRounds; ++i) {
        void* block = pool.Take();
        std::memset(block, t + 1, 120);
        held.push_back(block);
        if (i % 3 == 2) {
          // Still this thread's bytes: no other thread was handed the block meanwhile.
          for (void* mine : held) clashes[t] += static_cast<unsigned char*>(mine)[119] != t + 1;
          for (void* mine : held) pool.Give(mine);
          held.clear();
        }
      }
      for (void* mine : held) pool.Give(mine);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(clashes[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace vellumar
