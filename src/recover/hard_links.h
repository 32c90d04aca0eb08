// The names of hard-linked files within one save: the first name of a file is copied, every
// further name becomes a hard link to that copy where the destination allows it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "fs/fs_node.h"
#include "recover/destination_file.h"

namespace vellumar {

// Thread-safe: the jobs of a batch share one table.
class HardLinks {
 public:
  // Makes name in folder (or the next free name of the naming sequence) a hard link to the
  // copy already written of node's file; chosen receives the name made. False when node is no
  // further name of a file written whole in this save, or the destination refuses the link
  // (then the name is copied like any file).
  bool LinkToFirstCopy(const FsNode& node, const DestinationFolder& folder, const std::string& name,
                       std::string* chosen = nullptr) const;

  // True for a node that is no further name of a file met before in this save (the first
  // name claims the file); false for a further name, which the caller links after the first
  // copy is written.
  bool Claim(const FsNode& node);

  // Records the copy of a file with several names, written whole as name in folder.
  void Remember(const FsNode& node, std::shared_ptr<DestinationFolder> folder, const std::string& name);

 private:
  struct Copy {
    std::shared_ptr<DestinationFolder> folder;  // held open, so that the link is made beside it
    std::string name;
  };
  std::optional<Copy> FirstCopy(const FsNode& node) const;

  mutable std::mutex mutex_;
  std::map<uint64_t, Copy> copies_;  // node number → its first copy
  std::set<uint64_t> claimed_;       // node numbers whose first name was met
};

}  // namespace vellumar
