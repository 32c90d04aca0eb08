/*
 * Orders the file list's rows in two ways: names through CompareNames, the other columns through a
 * 64-bit key from ValueKey. SortRows builds one record per row, stable-sorts the records and
 * writes the node pointers back. Stability matters, since rows that compare equal must keep the
 * directory order they came in.
 */
#include "app/file_list_order.h"

#include <algorithm>
#include <cstdint>

namespace vellumar::app {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A signed time as an unsigned key of the same order.
uint64_t TimeKey(int64_t seconds) { return static_cast<uint64_t>(seconds) ^ (uint64_t{1} << 63); }

// Columns that show the same value for all top folders get key 0, so the stable sort leaves their
// order alone.
uint64_t ValueKey(const FsNode& node, int column, bool topFolders) {
  switch (column) {
    case 1: return topFolders ? 0 : node.NodeType();
    case 2: return topFolders ? 0 : node.size;
    case 3: return TimeKey(node.changeTime);
    case 4: return TimeKey(topFolders ? node.changeTime : node.modifyTime);
    case 5: return TimeKey(topFolders ? node.changeTime : node.accessTime);
    case 6: return node.number;
    case 7: return node.parent && !topFolders ? node.parent->number : 0;
    default: return 0;
  }
}

}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Leading zeros aside, the longer run is the larger number; of equal length, the first
      // differing digit decides.
      std::size_t ei = i, ej = j;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      // Stops one digit short of the run's end, so "000" keeps a "0" to compare. "007" and "7"
      // both come down to "7", and the scan goes on after the two runs.
      std::size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      const int digits = a.substr(si, ei - si).compare(b.substr(sj, ej - sj));
      if (digits != 0) return digits;
      i = ei;
      j = ej;
      continue;
    }
    const unsigned char x = static_cast<unsigned char>(Fold(a[i])), y = static_cast<unsigned char>(Fold(b[j]));
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  // Names equal up to case and leading zeros get here: "a07" comes before "a7".
  const int raw = a.compare(b);
  return raw < 0 ? -1 : (raw > 0 ? 1 : 0);
}

void SortRows(std::vector<FsNode*>& rows, int column, Qt::SortOrder order, bool topFolders) {
  // Keys are taken once, so that the sort compares packed values rather than chasing nodes.
  struct Row {
    FsNode* node;
    uint64_t key;
    bool file;
  };
  std::vector<Row> keyed;
  keyed.reserve(rows.size());
  for (FsNode* node : rows) keyed.push_back({node, ValueKey(*node, column, topFolders), !node->IsFolder()});
  const bool descending = order == Qt::DescendingOrder;
  std::stable_sort(keyed.begin(), keyed.end(), [column, descending](const Row& x, const Row& y) {
    // Tested before the direction is looked at, so folders stay first when descending too.
    if (x.file != y.file) return y.file;
    if (column == 0) {
      const int c = CompareNames(x.node->name, y.node->name);
      return descending ? c > 0 : c < 0;
    }
    // Swapping the comparison, rather than reversing the result, keeps equal rows in directory
    // order.
    return descending ? x.key > y.key : x.key < y.key;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) rows[i] = keyed[i].node;
}

}  // namespace vellumar::app
