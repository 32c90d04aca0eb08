// Where the clusters of a QCOW2 image lie in its file, to tell the ones a file cut short no
// longer holds: libqcow reads a cluster that the end of the file cuts as its bytes up to
// there and zeros after, without an error.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/block_device.h"

namespace vellumar {

class QcowClusterMap {
 public:
  enum class Cluster { kHeld, kUnallocated, kUnreadable };

  // The map of a QCOW2 (version 2 or 3) file; nullopt when its header cannot be read or uses
  // a feature the map does not know (an external data file, extended L2 entries).
  static std::optional<QcowClusterMap> Read(std::shared_ptr<const BlockDevice> file);

  // Why a QCOW2 file whose header reads must not be opened: a cluster size outside 512 bytes
  // to 2 MiB, a virtual size beyond 2^62, or an L1 table too small for the virtual size (QEMU
  // refuses each; libqcow reads past its buffers on some). nullopt when none applies.
  static std::optional<std::string> HeaderFault(const BlockDevice& file);

  // Guest cluster index: its bytes are stored whole (or read as zeros), left to the backing
  // file, or unreadable: stored past the end of the file (or in an L2 table there), or named by
  // an entry with reserved bits set. Not thread-safe: it keeps the last L2 table read.
  Cluster State(uint64_t cluster);
  uint32_t ClusterBits() const { return clusterBits_; }
  uint64_t VirtualSize() const { return virtualSize_; }

 private:
  QcowClusterMap() = default;
  std::shared_ptr<const BlockDevice> file_;
  uint32_t clusterBits_ = 0;
  uint64_t virtualSize_ = 0;
  std::vector<uint64_t> l1_;
  uint64_t cachedTable_ = 0;  // file offset of the L2 table in table_, 0: none
  bool cachedWhole_ = false;  // the whole table lies inside the file
  std::vector<uint64_t> table_;
};

// Whether any byte of a guest range of a QCOW2 chain (the image first, then its backing
// files) is stored past the end of its file.
bool QcowRangeCut(std::vector<QcowClusterMap>& chain, uint64_t offset, uint64_t length);

}  // namespace vellumar
