// Short-form attribute forks: user entries kept, other namespaces and incomplete entries left
// out, damaged headers and entries cut at the fork's end.
#include <gtest/gtest.h>

#include "xfs/attributes.h"

namespace vellumar::test {
namespace {

// A fork: header with totsize (the real one unless given) and count, then the entries.
struct Entry {
  std::string name, value;
  uint8_t flags = 0;
};

std::string Fork(const std::vector<Entry>& entries, int totsize = -1, int count = -1) {
  std::string body;
  for (const Entry& e : entries) {
    body += static_cast<char>(e.name.size());
    body += static_cast<char>(e.value.size());
    body += static_cast<char>(e.flags);
    body += e.name + e.value;
  }
  const std::size_t size = totsize < 0 ? body.size() + 4 : static_cast<std::size_t>(totsize);
  std::string header{static_cast<char>(size >> 8), static_cast<char>(size & 0xff),
                     static_cast<char>(count < 0 ? entries.size() : static_cast<std::size_t>(count)), 0};
  return header + body;
}

TEST(XfsAttributes, ShortFormForksGiveTheirUserEntries) {
  const std::vector<Entry> mixed{{"color", "blue"},      {"empty", ""},         {"secret", "no", 0x02},
                                 {"selinux", "x", 0x04}, {"parent", "p", 0x08}, {"half", "h", 0x80}};
  const std::string whole = Fork(mixed);
  const struct {
    const char* what;
    std::string fork;
    XfsAttributes expected;
  } cases[] = {
      {"every namespace", whole, {{"color", "blue"}, {"empty", ""}}},
      {"count below the entries", Fork(mixed, -1, 1), {{"color", "blue"}}},
      {"count above the entries", Fork({{"a", "1"}}, -1, 200), {{"a", "1"}}},
      {"totsize cuts the second entry", Fork({{"a", "1"}, {"bb", "22"}}, 4 + 5 + 3), {{"a", "1"}}},
      {"totsize past the fork", Fork({{"a", "1"}}, 0xffff), {{"a", "1"}}},
      {"an entry past the fork's end", Fork({{"a", "1"}, {"bb", "22"}}).substr(0, 4 + 5 + 5), {{"a", "1"}}},
      {"a fork shorter than its header", std::string("\0\x10", 2), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeShortformUserAttributes(ByteView(c.fork.data(), c.fork.size())), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace vellumar::test
