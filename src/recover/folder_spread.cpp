#include "recover/folder_spread.h"

#include <deque>
#include <functional>
#include <queue>
#include <unordered_map>
#include <utility>

namespace vellumar {

std::vector<std::size_t> SpreadOverFolders(const std::vector<const void*>& folders, std::size_t lanes) {
  // The files of each folder, in their order.
  std::unordered_map<const void*, std::size_t> groupOf;
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const auto [it, added] = groupOf.try_emplace(folders[i], groups.size());
    if (added) groups.emplace_back();
    groups[it->second].push_back(i);
  }
  std::vector<std::size_t> next(groups.size(), 0);  // each group's first file not yet picked
  // Groups free to be picked, earliest next file first; groups picked lately, oldest first.
  using Entry = std::pair<std::size_t, std::size_t>;  // (next file, group)
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> free;
  for (std::size_t g = 0; g < groups.size(); ++g) free.emplace(groups[g].front(), g);
  std::deque<std::size_t> resting;
  const std::size_t rest = lanes == 0 ? 0 : lanes - 1;
  const auto release = [&] {
    const std::size_t g = resting.front();
    resting.pop_front();
    if (next[g] < groups[g].size()) free.emplace(groups[g][next[g]], g);
  };
  std::vector<std::size_t> order;
  order.reserve(folders.size());
  while (order.size() < folders.size()) {
    while (resting.size() > rest) release();
    while (free.empty()) release();
    const std::size_t g = free.top().second;
    free.pop();
    order.push_back(groups[g][next[g]++]);
    resting.push_back(g);
  }
  return order;
}

}  // namespace vellumar
