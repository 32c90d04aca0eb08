// The inode map against an ordered map under a long mix of inserts, replacements and
// removals: numbers that share slots (multiples of a power of two, neighbours) make long
// probe runs, whose removal by backward shift must keep every other number findable.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>

#include "xfs/inode_map.h"

namespace vellumar::test {
namespace {

TEST(XfsInodeMap, AgreesWithAnOrderedMapThroughInsertsAndRemovals) {
  struct Case {
    const char* name;
    uint64_t stride;
  };
  for (const Case c : {Case{"neighbours", 1}, Case{"chunk starts", 64}, Case{"group starts", uint64_t{1} << 32}}) {
    SCOPED_TRACE(c.name);
    std::mt19937_64 random(7);
    std::deque<FsNode> nodes;  // stable addresses
    std::map<uint64_t, FsNode*> expected;
    InodeMap map;
    for (int step = 0; step < 60000; ++step) {
      const uint64_t number = 128 + c.stride * (random() % 3000);
      switch (random() % 4) {
        case 0:
        case 1: {
          FsNode& node = nodes.emplace_back();
          node.number = number;
          EXPECT_EQ(map.Insert(&node), expected.emplace(number, &node).second);
          break;
        }
        case 2: {
          FsNode& node = nodes.emplace_back();
          node.number = number;
          map.Assign(&node);
          expected[number] = &node;
          break;
        }
        default:
          if (random() % 2 == 0) {
            map.Erase(number);
            expected.erase(number);
          } else if (const auto it = expected.find(number); it != expected.end()) {
            map.EraseNode(it->second);
            expected.erase(it);
          }
      }
      if (step % 2000 == 0) {
        ASSERT_EQ(map.Size(), expected.size());
        for (uint64_t k = 0; k < 3000; ++k) {
          const auto it = expected.find(128 + c.stride * k);
          ASSERT_EQ(map.Find(128 + c.stride * k), it == expected.end() ? nullptr : it->second) << k;
        }
      }
    }
    // A node no longer mapped is not removed in the name of its number.
    FsNode stranger;
    stranger.number = expected.empty() ? 128 : expected.begin()->first;
    const std::size_t before = map.Size();
    map.EraseNode(&stranger);
    EXPECT_EQ(map.Size(), before);
    map.Reserve(100000);
    for (const auto& [number, node] : expected) ASSERT_EQ(map.Find(number), node);
    map.Clear();
    EXPECT_EQ(map.Find(128), nullptr);
    EXPECT_EQ(map.Size(), 0U);
  }
}

}  // namespace
}  // namespace vellumar::test
