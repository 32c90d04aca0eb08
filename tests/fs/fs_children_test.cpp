/*
 * Tests FsChildren, the list that holds the children of an FsNode, with std::list as the model of
 * correct behaviour. A long random run applies the same operation to a list and its model and
 * compares the two after each step. The other tests cover copying and moving whole subtrees, and
 * clearing a chain a million levels deep. Nodes are told apart by their number alone.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <list>
#include <random>
#include <vector>

#include "fs/fs_node.h"

namespace vellumar {
namespace {

std::vector<uint64_t> Numbers(const FsChildren& list) {
  std::vector<uint64_t> out;
  for (const FsNode& n : list) out.push_back(n.number);
  return out;
}

// Overload for the model, so that both kinds of list compare as plain vectors.
std::vector<uint64_t> Numbers(const std::list<uint64_t>& list) { return {list.begin(), list.end()}; }

FsNode Numbered(uint64_t number) {
  FsNode node;
  node.number = number;
  return node;
}

// Two folders and two std::lists take the same random steps; orders, sizes and the reverse
// walk must agree after each.
TEST(FsChildren, FollowsStdListThroughRandomInsertsErasesAndSplices) {
  // The fixed seed makes a failing step come up again on the next run.
  std::mt19937 random(20261231);
  FsChildren a, b;
  std::list<uint64_t> modelA, modelB;
  // Starts at 1 and never repeats, so a misplaced node is noticed and 0 remains the mark of a node
  // not yet numbered.
  uint64_t next = 1;
  // One draw places both iterators at the same index. The range includes the size itself: with
  // three elements it gives 0 to 3, where 3 is end(), so callers that need an element must check
  // for it.
  auto at = [&random](auto& list, auto& model) {
    const std::size_t i = std::uniform_int_distribution<std::size_t>(0, model.size())(random);
    return std::pair{std::next(list.begin(), static_cast<std::ptrdiff_t>(i)),
                     std::next(model.begin(), static_cast<std::ptrdiff_t>(i))};
  };
  for (int step = 0; step < 4000; ++step) {
    const bool first = random() % 2 == 0;
    FsChildren& list = first ? a : b;
    std::list<uint64_t>& model = first ? modelA : modelB;
    FsChildren& other = first ? b : a;
    std::list<uint64_t>& otherModel = first ? modelB : modelA;
    switch (random() % 5) {
      case 0: {
        auto [it, mit] = at(list, model);
        EXPECT_EQ(list.emplace(it)->number, 0u);
        // The iterator still stands on the element after the new node, or on end(), so the new
        // node is one step back.
        std::prev(it)->number = next;
        model.insert(mit, next++);
        break;
      }
      case 1: {
        auto [it, mit] = at(list, model);
        list.insert(it, Numbered(next));
        model.insert(mit, next++);
        break;
      }
      case 2:
        if (!model.empty()) {
          auto [it, mit] = at(list, model);
          // end() cannot be erased, so that draw is used to test pop_back instead.
          if (mit == model.end()) {
            list.pop_back();
            model.pop_back();
          } else {
            const auto after = list.erase(it);
            const auto modelAfter = model.erase(mit);
            EXPECT_EQ(after == list.end(), modelAfter == model.end());
            // Only an iterator short of end() may be read.
            if (after != list.end()) {
              EXPECT_EQ(after->number, *modelAfter);
            }
          }
        }
        break;
      case 3:
        if (!otherModel.empty()) {
          auto [from, modelFrom] = at(other, otherModel);
          // Nothing can be spliced from end(); the break leaves the switch, and the comparisons
          // below still run.
          if (modelFrom == otherModel.end()) break;
          auto [to, modelTo] = at(list, model);
          list.splice(to, other, from);
          model.splice(modelTo, otherModel, modelFrom);
        }
        break;
      case 4:
        list.emplace_back().number = next;
        model.push_back(next++);
        break;
    }
    ASSERT_EQ(Numbers(a), Numbers(modelA)) << "step " << step;
    ASSERT_EQ(Numbers(b), Numbers(modelB)) << "step " << step;
    ASSERT_EQ(a.size(), modelA.size());
    // The forward walk would not notice a wrong backward link, so the reverse order is compared as
    // well.
    std::vector<uint64_t> backwards;
    for (auto it = a.rbegin(); it != a.rend(); ++it) backwards.push_back(it->number);
    ASSERT_EQ(backwards, std::vector<uint64_t>(modelA.rbegin(), modelA.rend()));
    if (!modelA.empty()) {
      ASSERT_EQ(a.front().number, modelA.front());
      ASSERT_EQ(a.back().number, modelA.back());
    }
  }
}

TEST(FsChildren, CopiesSubtreesAndMovesWithoutRelinking) {
  FsNode root;
  // This reference has to stay valid when a sibling is added below, since the folder is edited
  // through it later.
  FsNode& folder = root.children.emplace_back(Numbered(1));
  folder.children.emplace_back(Numbered(2));
  folder.children.emplace_back(Numbered(3));
  root.children.emplace_back(Numbered(4));

  FsNode copy = root;
  // Changing the original after the copy shows that the copy has child nodes of its own: it must
  // still read 2 and not 20.
  folder.children.front().number = 20;
  ASSERT_EQ(copy.children.size(), 2u);
  EXPECT_EQ(Numbers(copy.children.front().children), (std::vector<uint64_t>{2, 3}));

  FsNode moved = std::move(copy);
  EXPECT_TRUE(copy.children.empty());
  EXPECT_EQ(Numbers(moved.children), (std::vector<uint64_t>{1, 4}));
  // A node copied out of a list is in none: putting it into another leaves the first intact.
  FsChildren elsewhere;
  elsewhere.push_back(FsNode(root.children.back()));
  EXPECT_EQ(Numbers(root.children), (std::vector<uint64_t>{1, 4}));
  EXPECT_EQ(Numbers(elsewhere), (std::vector<uint64_t>{4}));
}

TEST(FsChildren, ReleasesAMillionDeepChainWithoutRecursion) {
  FsNode root;
  FsNode* at = &root;
  // Each new node goes under the one just stored, so every level has a single child.
  for (uint64_t depth = 1; depth <= 1000000; ++depth) at = &at->children.emplace_back(Numbered(depth));
  root.children.clear();  // a recursive release would overflow the stack
  EXPECT_TRUE(root.children.empty());
}

}  // namespace
}  // namespace vellumar
