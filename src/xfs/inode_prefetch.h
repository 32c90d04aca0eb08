// The inodes of a large folder's entries read and decoded ahead of the tree builder: a window
// of entries at a time, split over worker threads. What a worker makes depends only on the
// inode's bytes, so the tree is the same for any thread count.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/byte_view.h"
#include "core/volume_view.h"
#include "xfs/inode_window.h"
#include "xfs/superblock.h"

namespace vellumar {

class CXfsVolume;

// What a node takes from its inode.
struct PreparedInode {
  int64_t accessTime = 0;
  int64_t modifyTime = 0;
  int64_t changeTime = 0;
  uint64_t size = 0;
  uint32_t linkCount = 0;
  uint16_t mode = 0;
  bool decoded = false;   // the "IN" magic was there
  bool crcSound = false;  // v5: the inode's CRC matches (v4: always)
  uint64_t fileHandle = 0;  // the node's handle: ContiguousFileHandle
};

PreparedInode PrepareInode(ByteView inode, const XfsSuperblock& sb);

class InodePrefetch {
 public:
  // The results of one window, in entry order, ready once Wait returns.
  class Window {
   public:
    const std::vector<PreparedInode>& Wait();

   private:
    friend class InodePrefetch;
    std::vector<uint64_t> numbers;
    std::vector<PreparedInode> slots;
    std::mutex mutex;
    std::condition_variable done;
    std::size_t partsLeft = 0;
  };

  InodePrefetch(const CXfsVolume& volume, const VolumeView& view, unsigned threads);
  // Drops the parts not begun (no window is waited for after this) and joins the workers.
  ~InodePrefetch();
  InodePrefetch(const InodePrefetch&) = delete;
  InodePrefetch& operator=(const InodePrefetch&) = delete;

  // Starts the window of these inode numbers.
  std::shared_ptr<Window> Start(std::vector<uint64_t> numbers);

 private:
  struct Part {
    std::shared_ptr<Window> window;
    std::size_t first = 0;
    std::size_t count = 0;
  };
  void Work();
  void Prepare(const Part& part, InodeWindow& inodes) const;

  const CXfsVolume& volume_;
  const VolumeView& view_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Part> parts_;
  bool ending_ = false;
  std::vector<std::jthread> workers_;
};

}  // namespace vellumar
