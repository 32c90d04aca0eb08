// The ordered list of disks, images and groups, in discovery order.
#pragma once

#include <cstddef>
#include <functional>
#include <list>

#include "core/records.h"

namespace vellumar {

// Records are appended at the end; references to listed records stay valid until that
// record itself is removed (close image, a dynamic group whose database does not parse).
class DiskList {
 public:
  using iterator = std::list<DiskInfo>::iterator;
  using const_iterator = std::list<DiskInfo>::const_iterator;

  DiskInfo& Append(const DiskInfo& disk);
  // Removes the record at that address; false when it is not listed.
  bool Remove(const DiskInfo* disk);

  // First record for which pred holds, or nullptr.
  DiskInfo* Find(const std::function<bool(const DiskInfo&)>& pred);
  const DiskInfo* Find(const std::function<bool(const DiskInfo&)>& pred) const;

  // Record by position in discovery order, or nullptr.
  DiskInfo* At(std::size_t index);
  const DiskInfo* At(std::size_t index) const;

  std::size_t size() const { return disks_.size(); }
  bool empty() const { return disks_.empty(); }
  iterator begin() { return disks_.begin(); }
  iterator end() { return disks_.end(); }
  const_iterator begin() const { return disks_.begin(); }
  const_iterator end() const { return disks_.end(); }

 private:
  std::list<DiskInfo> disks_;
};

}  // namespace vellumar
