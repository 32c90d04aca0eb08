// The check-box rules: a state carries down to everything below, folders follow their children.
#include "browse/check_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/node_tree.h"

namespace vellumar {
namespace {

using test::SmallTree;

// Each row runs one action and then compares five nodes, which covers both directions: down to s1
// and a1, up to a and the root.
TEST(CheckRulesTest, StatesCarryDownAndFoldersFollowTheirChildren) {
  struct Case {
    const char* what;
    std::function<void(SmallTree&)> act;
    // Expected states: 0 unchecked, 1 checked, 2 partly checked.
    uint8_t root, a, sub, s1, a1;
  };
  const Case cases[] = {
      {"checking a folder checks everything below it", [](SmallTree& t) { SetCheck(*t.a, 1); }, 2, 1, 1, 1, 1},
      {"one file of a folder marks the folders above partly checked", [](SmallTree& t) { SetCheck(*t.s1, 1); }, 2, 2, 1,
       1, 0},
      {"every child checked makes the folder checked",
       [](SmallTree& t) {
         // Checking a1, a2 and sub one by one must bring a to 1 just as checking a itself does; s1
         // gets its 1 through sub.
         SetCheck(*t.a1, 1);
         SetCheck(*t.a2, 1);
         SetCheck(*t.sub, 1);
       },
       2, 1, 1, 1, 1},
      {"unchecking one child of a checked folder leaves it partly checked",
       [](SmallTree& t) {
         SetCheck(*t.a, 1);
         // a2 has no column of its own; its change shows in a going from 1 to 2.
         SetCheck(*t.a2, 0);
       },
       2, 2, 1, 1, 1},
      {"unchecking every child unchecks the folders above",
       [](SmallTree& t) {
         SetCheck(*t.s1, 1);
         SetCheck(*t.s1, 0);
       },
       0, 0, 0, 0, 0},
      {"the root checked: all; the unread entry does not hold it back", [](SmallTree& t) { SetCheck(t.root, 1); }, 1, 1,
       1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new tree for each row, so checks set by one action cannot reach the next.
    SmallTree t;
    c.act(t);
    EXPECT_EQ(t.root.CheckState(), c.root);
    EXPECT_EQ(t.a->CheckState(), c.a);
    EXPECT_EQ(t.sub->CheckState(), c.sub);
    EXPECT_EQ(t.s1->CheckState(), c.s1);
    EXPECT_EQ(t.a1->CheckState(), c.a1);
  }
}

}  // namespace
}  // namespace vellumar
