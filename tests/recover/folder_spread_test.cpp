// The order in which the workers take a batch's files: the given order, with the files copied
// at the same time spread over different destination folders where the batch allows it.
#include "recover/folder_spread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace vellumar::test {
namespace {

// Folders named by letters: "AAB" is three files, two in folder A, then one in B.
std::vector<const void*> FoldersOf(const std::string& letters) {
  static const std::string kNames = "ABCDEFGHIJ";
  std::vector<const void*> folders;
  for (const char c : letters) folders.push_back(&kNames[static_cast<std::size_t>(kNames.find(c))]);
  return folders;
}

std::string Picked(const std::string& letters, std::size_t lanes) {
  std::string picked;
  for (const std::size_t i : SpreadOverFolders(FoldersOf(letters), lanes)) picked += letters[i];
  return picked;
}

TEST(FolderSpread, PicksTheEarliestFileOfAFolderNotInUse) {
  struct Case {
    std::string files;
    std::size_t lanes;
    std::string picked;
  };
  const std::vector<Case> cases = {
      {"", 4, ""},
      {"AAAA", 4, "AAAA"},            // one folder: nothing to spread over
      {"AAABBBCCC", 1, "AAABBBCCC"},  // one worker: the order given
      {"AAABBBCCC", 3, "ABCABCABC"},  // folders one after the other, as on a freshly made volume
      {"AAABBBCCC", 2, "ABABABCCC"},  // two at a time: C waits while A and B have files
      {"ABCABC", 3, "ABCABC"},        // spread already
      {"AAAABB", 3, "ABABAA"},        // fewer folders than workers: the one picked longest ago
      {"ABAACD", 2, "ABACAD"},        // B's file is taken early, D's waits for its turn
  };
  for (const Case& c : cases) EXPECT_EQ(Picked(c.files, c.lanes), c.picked) << c.files << " on " << c.lanes;
}

TEST(FolderSpread, KeepsEveryFileOnceAndEachFoldersOrder) {
  std::mt19937 random(5);
  std::string files;
  for (int i = 0; i < 5000; ++i) files += static_cast<char>('A' + random() % (i < 2500 ? 10 : 3));
  std::sort(files.begin(), files.begin() + 1000);  // a stretch of folders one after the other
  for (const std::size_t lanes : {2u, 7u, 10u}) {
    const std::vector<std::size_t> order = SpreadOverFolders(FoldersOf(files), lanes);
    std::vector<std::size_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::size_t> all(files.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    ASSERT_EQ(sorted, all) << lanes;
    for (std::size_t k = 1; k < order.size(); ++k) {
      for (std::size_t j = k; j-- > 0;) {
        if (files[order[j]] != files[order[k]]) continue;
        EXPECT_LT(order[j], order[k]) << "folder " << files[order[k]] << " out of order";
        break;
      }
    }
    // Where at least `lanes` folders hold files, `lanes` picks in a row go to different ones.
    const std::string picked = [&] {
      std::string p;
      for (const std::size_t i : order) p += files[i];
      return p;
    }();
    for (std::size_t k = 0; k + lanes <= 2000; ++k) {
      std::string window = picked.substr(k, lanes);
      std::sort(window.begin(), window.end());
      EXPECT_EQ(std::unique(window.begin(), window.end()), window.end()) << "picks " << k << " on " << lanes;
    }
  }
}

}  // namespace
}  // namespace vellumar::test
