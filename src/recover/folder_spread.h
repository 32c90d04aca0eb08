// The order in which the workers take the files of a batch: the order given (disk order) as far
// as it goes, but with the files copied at the same time in different destination folders
// where the batch has them, because a destination file system creates one file at a time in
// a folder (it holds the folder locked while it adds the name).
#pragma once

#include <cstddef>
#include <vector>

namespace vellumar {

// folders[i] tells the destination folder of file i apart from the others; the files come in
// the order they would be taken. Returns their indices in the order for `lanes` workers: each
// pick is the earliest file whose folder is not among the previous lanes − 1 picks, or, when
// every folder with files left is, the earliest file of the folder picked longest ago. The
// files of each folder keep their order.
std::vector<std::size_t> SpreadOverFolders(const std::vector<const void*>& folders, std::size_t lanes);

}  // namespace vellumar
