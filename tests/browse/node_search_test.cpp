// The volume search: the wildcard rule over raw names (a table of patterns and names, case
// folded, invalid UTF-8 matched byte by byte), and the sliced walk that lists the hits in tree
// order, deleted items only when asked.
#include "browse/node_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/node_tree.h"

namespace vellumar::test {
namespace {

TEST(NamePattern, WildcardsCaseAndRawBytes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.jpg", "photo.jpg", true},
      {"*.jpg", "photo.JPG", true},
      {"*.JPG", "photo.jpg", true},
      {"*.jpg", "photo.jpg.bak", false},
      {"*.jpg", ".jpg", true},
      {"p?oto.*", "photo.png", true},
      {"p?oto.*", "proto", false},
      {"?", "", false},
      {"?", "a", true},
      {"??", "a", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYYcZ", false},
      {"a*b*c", "abcabc", true},
      {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaac", false},
      {"*", "anything", true},
      {"**", "", true},
      {"", "x", true},
      {"  *.txt  ", "a.txt", true},  // surrounding spaces are not part of the pattern
      // Without wildcards: names that contain the text.
      {"report", "Annual REPORT 2023.docx", true},
      {"report", "repo", false},
      {"port 2", "Annual REPORT 2023.docx", true},
      // Letters of other alphabets fold too; "?" is one character, not one byte.
      {"ÉTÉ*", "été 2020", true},
      {"ΑΡΧΕΙΟ.*", "αρχειο.txt", true},
      {"отчёт", "ОТЧЁТ.doc", true},
      {"ОТЧЕТ", "отчет.doc", true},
      {"文?.txt", "文件.txt", true},
      {"文?.txt", "文件夹.txt", false},
      {"ＡＢＣ", "ａｂｃ", true},
      // Invalid UTF-8: each byte one character that only a wildcard matches.
      {"bad?", "bad\xff", true},
      {"bad?", "bad\xc3", true},
      {"bad??", "bad\xc3\xa9", false},  // é is one character
      {"bad?", "bad\xc3\xa9", true},
      {"*.txt", "\xfe\xff.txt", true},
      {"??.txt", "\xfe\xff.txt", true},
      {"?.txt", "\xfe\xff.txt", false},
      {"\xff", "a\xff", true},  // a raw byte in the pattern matches the same byte
      {"\xff", "a\xfe", false},
      {"\xc3\xa9", "\xc3\x89", true},  // é and É
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamePattern(c.pattern).Matches(c.name), c.matches) << '"' << c.pattern << "\" on \"" << c.name << '"';
  }
  EXPECT_TRUE(NamePattern("").MatchesAll());
  EXPECT_TRUE(NamePattern(" * ").MatchesAll());
  EXPECT_FALSE(NamePattern("?").MatchesAll());
}

TEST(NamePattern, FoldCaseTable) {
  const std::pair<char32_t, char32_t> pairs[] = {
      {U'A', U'a'}, {U'Z', U'z'}, {U'À', U'à'}, {U'Þ', U'þ'}, {U'Ā', U'ā'}, {U'Ĺ', U'ĺ'},
      {U'Ž', U'ž'}, {U'Ÿ', U'ÿ'}, {U'Ω', U'ω'}, {U'Я', U'я'}, {U'Ѐ', U'ѐ'}, {U'Ｚ', U'ｚ'},
  };
  for (const auto& [upper, lower] : pairs) {
    EXPECT_EQ(FoldCase(upper), lower) << static_cast<uint32_t>(upper);
    EXPECT_EQ(FoldCase(lower), lower) << static_cast<uint32_t>(lower);
  }
  for (const char32_t same : {U'×', U'ß', U'1', U'_', U'中', U'ı'}) EXPECT_EQ(FoldCase(same), same);
}

std::vector<std::string> Names(const std::vector<const FsNode*>& hits) {
  std::vector<std::string> names;
  for (const FsNode* n : hits) names.push_back(n->name.str());
  return names;
}

std::vector<const FsNode*> SearchAll(const FsNode& root, const char* pattern, bool deletedOnly, std::size_t budget) {
  NodeSearch search(root, NamePattern(pattern), deletedOnly);
  std::vector<const FsNode*> hits;
  while (search.Step(budget, hits)) {
  }
  EXPECT_TRUE(search.Done());
  return hits;
}

TEST(NodeSearch, HitsInTreeOrderWhateverTheSliceSize) {
  SmallTree t;  // a (a1, a2 deleted, sub deleted (s1)), b, f, an entry of unknown type
  Add(*t.b, "a1", node_type::kDeletedFile, 301, 7);
  for (const std::size_t budget : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
    SCOPED_TRACE(budget);
    EXPECT_EQ(Names(SearchAll(t.root, "a?", false, budget)), (std::vector<std::string>{"a1", "a2", "a1"}));
    EXPECT_EQ(Names(SearchAll(t.root, "", true, budget)), (std::vector<std::string>{"a2", "sub", "a1"}));
    EXPECT_EQ(Names(SearchAll(t.root, "s*", false, budget)), (std::vector<std::string>{"sub", "s1"}));
    EXPECT_EQ(Names(SearchAll(t.root, "S1", true, budget)), (std::vector<std::string>{}));
  }
  const std::vector<const FsNode*> everything = SearchAll(t.root, "*", false, 2);
  EXPECT_EQ(everything.size(), 8u);  // every node but the root and the unknown entry
  EXPECT_EQ(everything.front(), t.a);
  EXPECT_EQ(SearchAll(t.root, "a1", false, 5).back()->parent, t.b);
}

TEST(NodeSearch, StepsVisitAtMostTheirBudget) {
  FsNode root;
  root.SetNodeType(node_type::kFolder);
  FsNode* folder = &root;
  for (int depth = 0; depth < 5000; ++depth) {  // deep enough to break a recursive walk's stack in a sanitizer build
    folder = &Add(*folder, "d" + std::to_string(depth), node_type::kFolder, static_cast<uint64_t>(depth));
  }
  Add(*folder, "deep.txt", node_type::kFile, 1);
  NodeSearch search(root, NamePattern("*.TXT"), false);
  std::vector<const FsNode*> hits;
  uint64_t steps = 0;
  while (search.Step(1000, hits)) {
    ++steps;
    EXPECT_EQ(search.Visited(), steps * 1000);
    EXPECT_TRUE(hits.empty());
  }
  EXPECT_EQ(search.Visited(), 5001u);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]->name, "deep.txt");
}

}  // namespace
}  // namespace vellumar::test
