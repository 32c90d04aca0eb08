/*
 * Keeps the records in a std::list, whose nodes never move, so pointers from Append, Find and At
 * survive later appends and the removal of other records.
 */
#include "core/disk_list.h"

#include <iterator>

namespace vellumar {

DiskInfo& DiskList::Append(const DiskInfo& disk) { return disks_.emplace_back(disk); }

bool DiskList::Remove(const DiskInfo* disk) {
  for (auto it = disks_.begin(); it != disks_.end(); ++it) {
    // Compares addresses, not contents: a copy of a listed record does not match.
    if (&*it == disk) {
      disks_.erase(it);
      return true;
    }
  }
  return false;
}

DiskInfo* DiskList::Find(const std::function<bool(const DiskInfo&)>& pred) {
  for (auto& d : disks_)
    if (pred(d)) return &d;
  return nullptr;
}

const DiskInfo* DiskList::Find(const std::function<bool(const DiskInfo&)>& pred) const {
  for (const auto& d : disks_)
    if (pred(d)) return &d;
  return nullptr;
}

DiskInfo* DiskList::At(std::size_t index) {
  if (index >= disks_.size()) return nullptr;
  // A list has no random access, so this walks index nodes from the front.
  return &*std::next(disks_.begin(), static_cast<std::ptrdiff_t>(index));
}

const DiskInfo* DiskList::At(std::size_t index) const {
  if (index >= disks_.size()) return nullptr;
  return &*std::next(disks_.begin(), static_cast<std::ptrdiff_t>(index));
}

}  // namespace vellumar
