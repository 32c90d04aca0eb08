/*
 * Two tables keyed by node number carry a file from its first name to its links: Claim picks the
 * name to copy, Remember stores the finished copy, and LinkToFirstCopy looks it up. Nodes without
 * further names bypass both tables.
 */
#include "recover/hard_links.h"

namespace vellumar {

namespace {

bool HasFurtherNames(const FsNode& node) { return node.IsFile() && !node.IsSymlink() && node.linkCount > 1; }

}  // namespace

std::optional<HardLinks::Copy> HardLinks::FirstCopy(const FsNode& node) const {
  if (!HasFurtherNames(node)) return std::nullopt;
  std::lock_guard lock(mutex_);
  const auto it = copies_.find(node.number);
  if (it == copies_.end()) return std::nullopt;
  // Returned by value: the shared folder pointer keeps the descriptor open after the mutex is
  // released, so linking needs no lock.
  return it->second;
}

bool HardLinks::LinkToFirstCopy(const FsNode& node, const DestinationFolder& folder, const std::string& name,
                                std::string* chosen) const {
  const auto first = FirstCopy(node);
  return first && CreateDestinationHardLink(*first->folder, first->name, folder, name, chosen);
}

bool HardLinks::Claim(const FsNode& node) {
  if (!HasFurtherNames(node)) return true;
  std::lock_guard lock(mutex_);
  // Test and insertion are one step under the lock, so of two jobs meeting the same file just one
  // gets true.
  return claimed_.insert(node.number).second;
}

void HardLinks::Remember(const FsNode& node, std::shared_ptr<DestinationFolder> folder, const std::string& name) {
  if (!HasFurtherNames(node)) return;
  std::lock_guard lock(mutex_);
  // emplace leaves an existing entry alone, so the copy remembered first stays the link target.
  copies_.emplace(node.number, Copy{std::move(folder), name});
}

}  // namespace vellumar
