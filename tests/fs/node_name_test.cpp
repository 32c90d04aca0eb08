/*
 * Checks that NodeName keeps, copies, moves, assigns and compares names as raw bytes. Sample names
 * of many lengths, some with zero bytes in them, run through construction and through every
 * pairing of old and new value. The last test assigns a name from a view of itself.
 */
#include "fs/node_name.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vellumar {
namespace {

// Names on both sides of the inline limit, and bytes a name on disk may hold.
std::vector<std::string> SampleNames() {
  // The explicit lengths 10 and 7 keep the zero bytes, where a plain literal would end at the
  // first.
  return {"", "a", std::string(14, 'x'), std::string(15, 'y'), std::string(16, 'z'), std::string(255, 'n'),
          std::string("nul\0inside", 10), std::string("\xE6\x96\x87\xE4\xBB\xB6\0", 7)};
}

TEST(NodeName, KeepsEveryByteOnBothSidesOfTheInlineLimit) {
  for (const std::string& text : SampleNames()) {
    SCOPED_TRACE(text.size());
    const NodeName name(text);
    EXPECT_EQ(name.size(), text.size());
    EXPECT_EQ(name.view(), text);
    EXPECT_EQ(name.data()[text.size()], '\0');
    EXPECT_EQ(name.str(), text);
    EXPECT_EQ(name.empty(), text.empty());
  }
}

TEST(NodeName, CopiesMovesAndReassignsWithoutSharingStorage) {
  for (const std::string& first : SampleNames()) {
    for (const std::string& second : SampleNames()) {
      NodeName a(first);
      NodeName b(a);
      EXPECT_EQ(b, first);
      // The copy gets a new value while its source must keep the old one, which fails if the two
      // share a buffer.
      b = second;
      EXPECT_EQ(a, first);
      EXPECT_EQ(b, second);
      NodeName c(std::move(b));
      EXPECT_EQ(c, second);
      EXPECT_TRUE(b.empty());
      a = std::move(c);
      EXPECT_EQ(a, second);
      a = a;  // self-assignment keeps the name
      EXPECT_EQ(a, second);
    }
  }
}

TEST(NodeName, TakesAPartOfItselfAndOrdersLikeItsBytes) {
  NodeName name(std::string(40, 'q') + "tail");
  // Of 44 bytes the last 8 remain, so they must be copied before the old storage is released or
  // overwritten.
  name = name.view().substr(36);  // the source lies inside the storage being replaced
  EXPECT_EQ(name, "qqqqtail");
  name = name.view().substr(4);
  EXPECT_EQ(name, "tail");

  EXPECT_LT(NodeName("abc"), std::string_view("abd"));
  // A name sorts after its own prefix.
  EXPECT_GT(NodeName(std::string(20, 'b')), std::string_view("b"));
  EXPECT_TRUE(NodeName("report.pdf").ends_with(".pdf"));
  EXPECT_TRUE(NodeName("report.pdf").starts_with("rep"));
}

}  // namespace
}  // namespace vellumar
